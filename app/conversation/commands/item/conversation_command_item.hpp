#pragma once
// ConversationCommandItem: what the conversation commands read and do of their web item. The web item
// implements it over its page joint; every member is called on the item's main executor, and the
// awaitable ones come back to it.
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "app/agent_runtime/bus/agent_runtime_bus_vocabulary.hpp"
#include "app/runtime_composition/agent_runtime_composition.hpp"
#include "app/agent_runtime/infrastructure/delivery/agent_runtime_delivery_channel.hpp"
#include "app/agent_runtime/infrastructure/provenance/agent_submission_provenance_store.hpp"
#include "app/shared_values/agent_submission_source.hpp"
#include "app/agent_ids/thread_id.hpp"
#include "app/shared_values/thread_permission_recovery_snapshot.hpp"
#include "app/conversation/page_bridge/bridge/conversation_bridge_command_kind.hpp"
#include "app/conversation/page_bridge/bridge/conversation_bridge_identifiers.hpp"
#include "app/conversation/page_bridge/bridge/conversation_web_item_failure.hpp"
#include "app/home_settings/settings_handle/wayfern_settings_access.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {

class ConversationCommandItem {
 public:
  virtual ~ConversationCommandItem() = default;

  // ---- State read when a command runs ----
  // The current document; absent until one is loaded and after it was torn down.
  virtual std::optional<ConversationDocumentGeneration> generation() const = 0;
  virtual std::optional<ThreadID> threadID() const = 0;
  // A copy taken now; without a bus, neither bus nor failure once the bus has gone.
  virtual AgentRuntimeService runtime() const = 0;
  // The current document's channel; its id is the response channel of every runtime request.
  virtual std::shared_ptr<AgentRuntimeDeliveryChannel> deliveryChannel() const = 0;
  virtual const WayfernSettingsAccess& settings() const = 0;
  virtual AgentSubmissionSourceSnapshot submissionSourceSnapshot() const = 0;
  // The store the bus shares, where queued messages record where they were submitted from.
  virtual std::shared_ptr<AgentSubmissionProvenanceStore> submissionProvenanceStore() const = 0;
  // Deadlines are instants of this clock's continuous time.
  virtual foundation::Clock& clock() = 0;

  // ---- Gates ----
  // True only while the account service has an active account that is not signing out.
  virtual boost::asio::awaitable<bool> hasAcceptedAccount() = 0;

  // ---- Answers to the page (each command is answered once, for the generation it came with) ----
  // True when the page took the result; when it did not, the item closes that generation's channel.
  virtual boost::asio::awaitable<bool> deliverCommandResult(VadedJSONValue result, std::string requestID,
                                                            ConversationDocumentGeneration generation) = 0;
  virtual boost::asio::awaitable<void> sendFailure(ConversationWebItemFailure failure, std::string requestID,
                                                   ConversationDocumentGeneration generation) = 0;
  // A state message of the item's own (not a command's answer); true when the page of `generation` took it.
  virtual boost::asio::awaitable<bool> deliverJSON(VadedJSONValue message, ConversationDocumentGeneration generation) = 0;
  // Closes the runtime delivery channel of `generation` while that document is still current.
  virtual boost::asio::awaitable<void> closeDeliveryChannel(ConversationDocumentGeneration generation) = 0;
  // Tells the item's thread resume monitor, when it has one, how the thread resume ended.
  virtual void forwardThreadResumeSucceeded(ThreadID threadID) = 0;
  virtual void forwardThreadResumeFailed(ConversationWebItemFailure failure) = 0;

  // ---- The conversation's workspace and the results shown to the page ----
  // The directory of the conversation's workspace; may ask the runtime first ("thread/read").
  virtual boost::asio::awaitable<std::expected<std::filesystem::path, ConversationWebItemFailure>> resolveWorkspace(
      std::shared_ptr<AgentRuntimeBus> bus, AgentRuntimeDeliveryChannelID channelID,
      AgentRuntimeBusDeadline deadline) = 0;
  // Records the working directory a resumed thread reports as the conversation's workspace; false
  // when it cannot be one.
  virtual bool adoptThreadWorkspace(const VadedJSONValue& resumeResult) = 0;
  // Adds "wayfernTurnCostPersistence" to an object result of the thread; never fails.
  virtual boost::asio::awaitable<VadedJSONValue> annotateTurnCostPersistence(VadedJSONValue result,
                                                                             ThreadID threadID) = 0;
  // Lets the page show the local images and files a thread resume, turns list or items list names.
  virtual VadedJSONValue authorizeThreadResponse(VadedJSONValue result, ConversationBridgeCommandKind kind) = 0;

  // ---- Permission recovery: the sandbox and approval settings remembered for a thread ----
  // The recovery snapshot of the item's thread and workspace for a permission configuration the page
  // sent; none when the configuration does not decode or no snapshot can be built.
  virtual std::optional<ThreadPermissionRecoverySnapshot> permissionRecoverySnapshot(
      const VadedJSONValue& permissionConfiguration) = 0;
  // The page's resume params with the snapshot's thread-level settings written in (unchanged without a
  // snapshot); none when the page named one of the keys the application owns.
  virtual std::optional<VadedJSONValue> applyPermissionRecovery(
      VadedJSONValue resumeParams, const std::optional<ThreadPermissionRecoverySnapshot>& snapshot) = 0;
  // The "thread/settings/update" params that apply a snapshot's turn-level settings.
  virtual VadedJSONValue permissionRecoverySettingsUpdate(const ThreadPermissionRecoverySnapshot& snapshot) = 0;
};

}  // namespace wayfern
