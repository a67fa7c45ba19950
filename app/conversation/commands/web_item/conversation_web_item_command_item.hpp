#pragma once
// The conversation commands' view of a web item joined to the bridge: its document, thread, runtime and
// channel as the joint holds them, its answers through the joint's deliveries, and from the item's owner
// what the joint does not hold (the settings, the submission provenance store, the account gate).
// Everything runs on the item's main context; the joint is held weakly, as the item holds it.
#include <functional>
#include <memory>

#include "app/conversation/commands/item/conversation_command_item.hpp"
#include "app/conversation/first_message/turn_costs/conversation_turn_cost_snapshot_access.hpp"
#include "app/conversation/first_message/workspace/conversation_workspace_state.hpp"
#include "app/conversation/page_bridge/item_bridge/conversation_web_item_bridge.hpp"

namespace wayfern {

class ConversationThreadResumeMonitor;
class ConversationThreadResumeOutcome;

class ConversationWebItemCommandItem final : public ConversationCommandItem, public ConversationWorkspaceState {
 public:
  struct Dependencies {
    std::weak_ptr<ConversationWebItemBridge> bridge;
    WayfernSettingsAccess settings;
    std::shared_ptr<AgentSubmissionProvenanceStore> submissionProvenance;
    // True only while the account service has an active account that is not signing out; required.
    std::function<boost::asio::awaitable<bool>()> accountGate;
    foundation::Clock* clock = nullptr;  // deadlines; required
    // Who submits the item's messages: a companion panel, or none for the application's own windows.
    AgentSubmissionSourceSnapshot submissionSource = AgentSubmissionSourceSnapshot::none();
    // Where the resume of the item's thread is reported, for an owner that waits for it (a companion
    // switching to the thread); none: nobody is told.
    std::shared_ptr<ConversationThreadResumeMonitor> threadResumeMonitor = nullptr;
    // The coordinator of a conversation that may still start its thread, which prepares its workspace;
    // none: the item's workspace is known or read from the runtime.
    std::function<std::shared_ptr<ConversationFirstMessageCoordinator>()> firstMessageCoordinator = nullptr;
    // Where the turn costs shown with the thread's resume and turn lists are kept.
    ConversationTurnCostSnapshotAccess turnCostSnapshots =
        ConversationTurnCostSnapshotAccess::unavailable(ConversationTurnCostSnapshotCompositionFailure::disabled);
  };

  explicit ConversationWebItemCommandItem(Dependencies dependencies);

  std::optional<ConversationDocumentGeneration> generation() const override;
  std::optional<ThreadID> threadID() const override;
  // ConversationWorkspaceState, over the item the joint holds.
  std::optional<std::filesystem::path> workspaceURL() const override;
  void setWorkspaceURL(std::filesystem::path workspace) override;
  std::shared_ptr<ConversationFirstMessageCoordinator> firstMessageCoordinator() const override;
  AgentRuntimeService runtime() const override;
  std::shared_ptr<AgentRuntimeDeliveryChannel> deliveryChannel() const override;
  const WayfernSettingsAccess& settings() const override { return dependencies_.settings; }
  AgentSubmissionSourceSnapshot submissionSourceSnapshot() const override { return dependencies_.submissionSource; }
  std::shared_ptr<AgentSubmissionProvenanceStore> submissionProvenanceStore() const override {
    return dependencies_.submissionProvenance;
  }
  foundation::Clock& clock() override { return *dependencies_.clock; }
  boost::asio::awaitable<bool> hasAcceptedAccount() override;
  boost::asio::awaitable<bool> deliverCommandResult(VadedJSONValue result, std::string requestID,
                                                    ConversationDocumentGeneration generation) override;
  boost::asio::awaitable<void> sendFailure(ConversationWebItemFailure failure, std::string requestID,
                                           ConversationDocumentGeneration generation) override;
  boost::asio::awaitable<bool> deliverJSON(VadedJSONValue message, ConversationDocumentGeneration generation) override;
  boost::asio::awaitable<void> closeDeliveryChannel(ConversationDocumentGeneration generation) override;
  void forwardThreadResumeSucceeded(ThreadID threadID) override;
  void forwardThreadResumeFailed(ConversationWebItemFailure failure) override;
  // Hands `outcome` to the resume monitor in a task of the main context; without a monitor, nothing.
  void forwardThreadResumeOutcome(ConversationThreadResumeOutcome outcome);
  boost::asio::awaitable<std::expected<std::filesystem::path, ConversationWebItemFailure>> resolveWorkspace(
      std::shared_ptr<AgentRuntimeBus> bus, AgentRuntimeDeliveryChannelID channelID,
      AgentRuntimeBusDeadline deadline) override;
  bool adoptThreadWorkspace(const VadedJSONValue& resumeResult) override;
  boost::asio::awaitable<VadedJSONValue> annotateTurnCostPersistence(VadedJSONValue result, ThreadID threadID) override;
  VadedJSONValue authorizeThreadResponse(VadedJSONValue result, ConversationBridgeCommandKind kind) override;
  std::optional<ThreadPermissionRecoverySnapshot> permissionRecoverySnapshot(const VadedJSONValue&) override;
  std::optional<VadedJSONValue> applyPermissionRecovery(
      VadedJSONValue resumeParams, const std::optional<ThreadPermissionRecoverySnapshot>& snapshot) override;
  VadedJSONValue permissionRecoverySettingsUpdate(const ThreadPermissionRecoverySnapshot& snapshot) override;

 private:
  Dependencies dependencies_;
  AgentRuntimeService noRuntime_;
};

}  // namespace wayfern
