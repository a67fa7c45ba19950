#pragma once
// One conversation web item put together: its joint with the bridge, the conversation commands over it,
// and the command kinds carried out here: the first message of a conversation without a thread (its
// coordinator, workspace and the move of the page into the new thread's scope), the turns of its
// thread, the cost of a turn and the git changes of a turn. The owner keeps the assembly as long as
// the item; the bridge's command executor holds it weakly. Every member runs on the GLib main context.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "app/conversation/commands/dispatch/conversation_command_handlers.hpp"
#include "app/conversation/commands/web_item/conversation_web_item_command_item.hpp"
#include "app/conversation/first_message/conversation_first_message_host.hpp"
#include "app/conversation/first_message/coordinator/thread_adoption_lease_releasing.hpp"
#include "app/conversation/git_changes/conversation_web_item_git_changes.hpp"
#include "app/conversation/page_bridge/item_bridge/conversation_web_item_bridge.hpp"

namespace wayfern {

class ConversationWebItemAssembly final : public ConversationFirstMessageHost,
                                          public std::enable_shared_from_this<ConversationWebItemAssembly> {
  struct ConstructionToken {};

 public:
  struct Dependencies {
    std::shared_ptr<ConversationWebItemBridge> bridge;  // required
    WayfernSettingsAccess settings;
    // Shared with the bus: where submitted messages record where they came from; required.
    std::shared_ptr<AgentSubmissionProvenanceStore> submissionProvenance;
    // True only while the account service has an active account that is not signing out; required.
    std::function<boost::asio::awaitable<bool>()> accountGate;
    foundation::Clock* clock = nullptr;  // deadlines and the git changes' clock; required
    foundation::BlockingExecutor* blocking = nullptr;  // the git changes' file reads and copies; required
    // Where a conversation without a thread makes its workspace; none for a conversation of a thread.
    std::shared_ptr<ConversationWorkspacePreparation> workspacePreparation;
    // The model service the bus records for each thread; none: the bus keeps none.
    std::shared_ptr<ConversationModelServiceStore> modelServices;
    ConversationTurnCostSnapshotAccess turnCostSnapshots =
        ConversationTurnCostSnapshotAccess::unavailable(ConversationTurnCostSnapshotCompositionFailure::disabled);
    // The private folder the git changes work in.
    std::filesystem::path privateTemporaryRoot;
    std::filesystem::path gitProgram = MacOSConversationGitProcess::systemGitPath;
    // Told when the page's first message has made its thread and the item moved into it.
    std::function<void(const ThreadID&)> threadAdopted = nullptr;
    // A companion's new conversation brings the coordinator that binds its first thread to the window;
    // given, it is used in place of one over `workspacePreparation`.
    std::shared_ptr<ConversationFirstMessageCoordinator> firstMessageCoordinator = nullptr;
    // Who submits the item's messages: a companion panel, or none for the application's own windows.
    AgentSubmissionSourceSnapshot submissionSource = AgentSubmissionSourceSnapshot::none();
    // Told how the resume of the item's thread went, and that its observation ended with the view or
    // its web process; for an owner that waits for it (a companion switching to the thread).
    std::shared_ptr<ConversationThreadResumeMonitor> threadResumeMonitor = nullptr;
  };

  // Installs the command executor on the bridge, and the resume monitor's report of an ended view.
  static std::shared_ptr<ConversationWebItemAssembly> assemble(Dependencies dependencies);
  ConversationWebItemAssembly(ConstructionToken, Dependencies dependencies);

  // For the item's retirement: the coordinator gives back what it holds on the bus (its prepared thread is
  // deleted), a thread made for the page that no retry adopted gives back its lease, and without any thread
  // the workspace folder made for the page is removed when empty.
  boost::asio::awaitable<void> retire();

  const std::shared_ptr<ConversationWebItemBridge>& bridge() const { return dependencies_.bridge; }
  // The item as the commands see it, for the handlers its owner installs.
  const std::shared_ptr<ConversationWebItemCommandItem>& commandItem() const { return commandItem_; }
  // A command kind carried out elsewhere in the application (the attachments, the browser upload, the desktop services...).
  void installCommandHandler(ConversationBridgeCommandKind kind, ConversationCommandHandler handler) {
    handlers_->install(kind, std::move(handler));
  }
  const ConversationWebItemGitChanges& gitChanges() const { return gitChanges_; }

  // ConversationFirstMessageHost
  std::optional<ThreadID> threadID() const override;
  std::optional<std::filesystem::path> workspaceURL() const override;
  void setWorkspaceURL(std::filesystem::path workspace) override;
  std::shared_ptr<ConversationFirstMessageCoordinator> firstMessageCoordinator() const override;
  ConversationDocumentGeneration generation() const override;
  std::shared_ptr<AgentRuntimeDeliveryChannel> deliveryChannel() const override;
  std::expected<std::shared_ptr<AgentRuntimeBus>, AgentRuntimeCompositionFailure> runtime() const override;
  ConversationTurnCostSnapshotAccess turnCostSnapshots() const override { return dependencies_.turnCostSnapshots; }
  AgentSubmissionSourceSnapshot submissionSourceSnapshot() const override { return dependencies_.submissionSource; }
  std::shared_ptr<AgentSubmissionProvenanceStore> submissionProvenance() const override {
    return dependencies_.submissionProvenance;
  }
  // A companion's target window; none for the application's own windows.
  std::optional<AgentTurnSourceWindow> sourceWindow() const override;
  boost::asio::awaitable<bool> deliverCommandResult(std::string requestID, ConversationDocumentGeneration generation,
                                                    VadedJSONValue result) override;
  boost::asio::awaitable<bool> sendFailure(std::string requestID, ConversationDocumentGeneration generation,
                                           ConversationWebItemFailure failure) override;
  boost::asio::awaitable<bool> deliverJSON(ConversationDocumentGeneration generation, VadedJSONValue message) override;
  bool isCommandRegistered(const std::string& requestID) const override;
  std::vector<std::string> commandRequestIDs() const override;
  void cancelCommand(const std::string& requestID) override;
  std::optional<WayfernSettingsCompositionFailure> settingsUnavailable() const override;
  boost::asio::awaitable<std::expected<void, SettingsStoreFailure>> storeThreadPermissionRecoverySnapshot(
      ThreadPermissionRecoverySnapshot snapshot) override;
  void recordPendingCreatedThread(ThreadID threadID, std::optional<std::string> modelService) override;
  std::optional<ConversationFirstMessageReceipt> unadoptedFirstMessageReceipt() const override { return unadopted_; }
  void setUnadoptedFirstMessageReceipt(std::optional<ConversationFirstMessageReceipt> receipt) override {
    unadopted_ = std::move(receipt);
  }
  void endDelivery() override;
  void adoptThread(ThreadID threadID, ConversationDocumentGeneration generation,
                   ConversationTransferEpoch transferEpoch) override;
  boost::asio::awaitable<void> cancelNativeObservationTasks() override;
  void scheduleDelivery() override;
  void beginScopeDelivery(std::shared_ptr<AgentRuntimeDeliveryChannel> channel,
                          ConversationDocumentGeneration generation) override;
  boost::asio::awaitable<bool> announceNativeReady(ConversationDocumentGeneration generation) override;
  boost::asio::awaitable<bool> deliverModelCatalogState(ConversationDocumentGeneration generation) override;
  void startNativeObservationTasks() override;

  // The thread made for the page whose first message failed after it existed, with its model service.
  const std::optional<std::pair<ThreadID, std::optional<std::string>>>& pendingCreatedThread() const {
    return pendingCreatedThread_;
  }

 private:
  using Self = std::weak_ptr<ConversationWebItemAssembly>;
  void makeCommandItem();
  void installHandlers();
  static boost::asio::awaitable<void> runFirstMessagePrepare(Self self, ConversationCommandHandOff handOff);
  static boost::asio::awaitable<void> runFirstMessageStart(Self self, ConversationCommandHandOff handOff);
  static boost::asio::awaitable<void> runThreadTurnStart(Self self, ConversationCommandHandOff handOff);
  static boost::asio::awaitable<void> runTurnCostSnapshotCommit(Self self, ConversationCommandHandOff handOff);
  static boost::asio::awaitable<void> runGitChanges(Self self, ConversationCommandHandOff handOff);
  ConversationGitChangesItemState gitChangesState(const ConversationBridgeCommand& command);

  Dependencies dependencies_;
  std::shared_ptr<ConversationWebItemCommandItem> commandItem_;
  std::shared_ptr<ThreadAdoptionLeaseReleasing> adoptionLeases_;
  std::shared_ptr<ConversationFirstMessageCoordinator> coordinator_;
  std::shared_ptr<ConversationCommandHandlers> handlers_ = std::make_shared<ConversationCommandHandlers>();
  ConversationWebItemGitChanges gitChanges_;
  std::optional<std::pair<ThreadID, std::optional<std::string>>> pendingCreatedThread_;
  std::optional<ConversationFirstMessageReceipt> unadopted_;
};

}  // namespace wayfern
