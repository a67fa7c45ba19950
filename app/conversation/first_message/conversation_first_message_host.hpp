#pragma once
// What the first-message, turn-start and workspace handlers read and change of the conversation web
// item that runs them. The web item implements it; every member is called on the main thread, and
// the awaitable ones resume there.
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "app/agent_runtime/bus/agent_runtime_bus_vocabulary.hpp"
#include "app/agent_runtime/infrastructure/provenance/agent_submission_provenance_store.hpp"
#include "app/runtime_service/agent_runtime_composition_failure.hpp"
#include "app/shared_values/agent_submission_source.hpp"
#include "app/shared_values/agent_turn_source_window.hpp"
#include "app/shared_values/settings_store_failure.hpp"
#include "app/shared_values/thread_permission_recovery_snapshot.hpp"
#include "app/conversation/first_message/coordinator/conversation_first_message_coordinator.hpp"
#include "app/conversation/first_message/turn_costs/conversation_turn_cost_snapshot_access.hpp"
#include "app/conversation/first_message/workspace/conversation_workspace_state.hpp"
#include "app/conversation/page_bridge/bridge/conversation_bridge_identifiers.hpp"
#include "app/conversation/page_bridge/bridge/conversation_web_item_failure.hpp"
#include "app/home_settings/settings_handle/wayfern_settings_access.hpp"

namespace wayfern {

// The thread, the workspace and the coordinator are the workspace state's (`ConversationWorkspaceState`).
class ConversationFirstMessageHost : public ConversationWorkspaceState {
 public:
  // ---- State of the web item ----
  // The current document generation (`generation`).
  virtual ConversationDocumentGeneration generation() const = 0;
  // The page's delivery channel; null before the page is ready (`deliveryChannel`).
  virtual std::shared_ptr<AgentRuntimeDeliveryChannel> deliveryChannel() const = 0;
  // The runtime bus, or why the runtime is unavailable (`runtime`).
  virtual std::expected<std::shared_ptr<AgentRuntimeBus>, AgentRuntimeCompositionFailure> runtime() const = 0;
  // Where turn costs are kept (`turnCostSnapshots`).
  virtual ConversationTurnCostSnapshotAccess turnCostSnapshots() const = 0;
  // Who submits the conversation's messages (`submissionSourceSnapshot`), and the provenance store the
  // bus shares with the conversation commands.
  virtual AgentSubmissionSourceSnapshot submissionSourceSnapshot() const = 0;
  virtual std::shared_ptr<AgentSubmissionProvenanceStore> submissionProvenance() const = 0;
  // The window the conversation was opened from, if any (`sourceWindow`).
  virtual std::optional<AgentTurnSourceWindow> sourceWindow() const = 0;

  // ---- Answers to the page ----
  // Each true when the page took the message.
  virtual boost::asio::awaitable<bool> deliverCommandResult(std::string requestID, ConversationDocumentGeneration generation,
                                                            VadedJSONValue result) = 0;
  virtual boost::asio::awaitable<bool> sendFailure(std::string requestID, ConversationDocumentGeneration generation,
                                                   ConversationWebItemFailure failure) = 0;
  virtual boost::asio::awaitable<bool> deliverJSON(ConversationDocumentGeneration generation, VadedJSONValue message) = 0;

  // ---- Running commands (`commandTasks`) ----
  virtual bool isCommandRegistered(const std::string& requestID) const = 0;
  virtual std::vector<std::string> commandRequestIDs() const = 0;
  // Cancels the command's task and forgets it.
  virtual void cancelCommand(const std::string& requestID) = 0;

  // ---- Settings ----
  // Why the settings cannot be used, or none when they can.
  virtual std::optional<WayfernSettingsCompositionFailure> settingsUnavailable() const = 0;
  // `WayfernSettingsHandle.saveThreadPermissionRecoverySnapshot`: one snapshot per thread.
  virtual boost::asio::awaitable<std::expected<void, SettingsStoreFailure>> storeThreadPermissionRecoverySnapshot(
      ThreadPermissionRecoverySnapshot snapshot) = 0;

  // ---- A thread created for the page but not adopted ----
  // `pendingCreatedThread`, then the model-service state delivered to the page again.
  virtual void recordPendingCreatedThread(ThreadID threadID, std::optional<std::string> modelService) = 0;
  // The receipt of a thread the coordinator handed out whose scope transition failed before the page
  // moved; a retried first message adopts it instead of starting another thread.
  virtual std::optional<ConversationFirstMessageReceipt> unadoptedFirstMessageReceipt() const = 0;
  virtual void setUnadoptedFirstMessageReceipt(std::optional<ConversationFirstMessageReceipt> receipt) = 0;

  // ---- Moving the page into its thread's scope ----
  // Cancels the delivery task and clears it and the delivery channel (the bus closes the channel).
  virtual void endDelivery() = 0;
  // `adoptThread`: sets the thread, clears `pendingCreatedThread`, calls the thread-adoption handler;
  // then takes the new generation and transfer epoch.
  virtual void adoptThread(ThreadID threadID, ConversationDocumentGeneration generation,
                           ConversationTransferEpoch transferEpoch) = 0;
  // Cancels the six native observation tasks and waits until they ended.
  virtual boost::asio::awaitable<void> cancelNativeObservationTasks() = 0;
  // The ordinary delivery task of the current generation (`scheduleDelivery`).
  virtual void scheduleDelivery() = 0;
  // Makes `channel` the delivery channel and starts the scope delivery task on it for `generation`
  // (`runScopeDelivery`, holding the item weakly).
  virtual void beginScopeDelivery(std::shared_ptr<AgentRuntimeDeliveryChannel> channel,
                                  ConversationDocumentGeneration generation) = 0;
  // "nativeReady" with "scope": "thread" and both reset flags false.
  virtual boost::asio::awaitable<bool> announceNativeReady(ConversationDocumentGeneration generation) = 0;
  virtual boost::asio::awaitable<bool> deliverModelCatalogState(ConversationDocumentGeneration generation) = 0;
  // Model catalog, account, settings and screen-capture prompt observations.
  virtual void startNativeObservationTasks() = 0;
};

}  // namespace wayfern
