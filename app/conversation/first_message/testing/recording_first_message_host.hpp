#pragma once
// A conversation web item as the first-message handlers see it, keeping what they did to it: the
// page's answers and messages, adopted threads, stored snapshots. Its page can be told to refuse
// messages. Used on the bus fixture's io thread; read by the test once a handler has returned.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/conversation/first_message/conversation_first_message_host.hpp"

namespace wayfern::testing {

class RecordingFirstMessageHost final : public ConversationFirstMessageHost {
 public:
  struct PageMessage {
    std::string requestID;  // empty for messages that answer no request
    ConversationDocumentGeneration generation;
    std::string type;       // "commandResult", "failure" or the message's own "type"
    std::string code;       // failures only
    VadedJSONValue body;
  };

  std::optional<ThreadID> thread;
  std::optional<std::filesystem::path> workspace;
  std::shared_ptr<ConversationFirstMessageCoordinator> coordinator;
  ConversationDocumentGeneration currentGeneration = ConversationDocumentGeneration::random();
  ConversationTransferEpoch transferEpoch = ConversationTransferEpoch::random();
  std::shared_ptr<AgentRuntimeDeliveryChannel> channel;
  std::shared_ptr<AgentRuntimeBus> bus;
  std::shared_ptr<AgentSubmissionProvenanceStore> provenance = std::make_shared<AgentSubmissionProvenanceStore>();
  std::optional<AgentTurnSourceWindow> window;
  std::set<std::string> commands;
  std::vector<std::string> cancelledCommands;
  std::vector<ThreadPermissionRecoverySnapshot> storedSnapshots;
  std::optional<std::pair<ThreadID, std::optional<std::string>>> pendingCreated;
  std::optional<ConversationFirstMessageReceipt> unadopted;
  std::vector<PageMessage> page;
  bool pageTakesScopeTransition = true;
  bool pageTakesNativeReady = true;
  bool scopeDeliveryRunning = false;

  std::optional<ThreadID> threadID() const override { return thread; }
  std::optional<std::filesystem::path> workspaceURL() const override { return workspace; }
  void setWorkspaceURL(std::filesystem::path path) override { workspace = std::move(path); }
  std::shared_ptr<ConversationFirstMessageCoordinator> firstMessageCoordinator() const override { return coordinator; }
  ConversationDocumentGeneration generation() const override { return currentGeneration; }
  std::shared_ptr<AgentRuntimeDeliveryChannel> deliveryChannel() const override { return channel; }
  std::expected<std::shared_ptr<AgentRuntimeBus>, AgentRuntimeCompositionFailure> runtime() const override { return bus; }
  ConversationTurnCostSnapshotAccess turnCostSnapshots() const override {
    return ConversationTurnCostSnapshotAccess::unavailable(ConversationTurnCostSnapshotCompositionFailure::disabled);
  }
  AgentSubmissionSourceSnapshot submissionSourceSnapshot() const override { return AgentSubmissionSourceSnapshot::none(); }
  std::shared_ptr<AgentSubmissionProvenanceStore> submissionProvenance() const override { return provenance; }
  std::optional<AgentTurnSourceWindow> sourceWindow() const override { return window; }

  boost::asio::awaitable<bool> deliverCommandResult(std::string requestID, ConversationDocumentGeneration generation,
                                                    VadedJSONValue result) override {
    page.push_back({std::move(requestID), generation, "commandResult", "", std::move(result)});
    co_return true;
  }
  boost::asio::awaitable<bool> sendFailure(std::string requestID, ConversationDocumentGeneration generation,
                                           ConversationWebItemFailure failure) override {
    page.push_back({std::move(requestID), generation, "failure", failure.code(), nullptr});
    co_return true;
  }
  boost::asio::awaitable<bool> deliverJSON(ConversationDocumentGeneration generation, VadedJSONValue message) override {
    const auto* type = message.findString("type");
    if (type && *type == "scopeTransition" && !pageTakesScopeTransition) co_return false;
    page.push_back({"", generation, type ? *type : "", "", std::move(message)});
    co_return true;
  }

  bool isCommandRegistered(const std::string& requestID) const override { return commands.contains(requestID); }
  std::vector<std::string> commandRequestIDs() const override { return {commands.begin(), commands.end()}; }
  void cancelCommand(const std::string& requestID) override {
    cancelledCommands.push_back(requestID);
    commands.erase(requestID);
  }

  std::optional<WayfernSettingsCompositionFailure> settingsUnavailable() const override { return std::nullopt; }
  boost::asio::awaitable<std::expected<void, SettingsStoreFailure>> storeThreadPermissionRecoverySnapshot(
      ThreadPermissionRecoverySnapshot snapshot) override {
    storedSnapshots.push_back(std::move(snapshot));
    co_return std::expected<void, SettingsStoreFailure>{};
  }

  void recordPendingCreatedThread(ThreadID threadID, std::optional<std::string> modelService) override {
    pendingCreated.emplace(std::move(threadID), std::move(modelService));
  }
  std::optional<ConversationFirstMessageReceipt> unadoptedFirstMessageReceipt() const override { return unadopted; }
  void setUnadoptedFirstMessageReceipt(std::optional<ConversationFirstMessageReceipt> receipt) override {
    unadopted = std::move(receipt);
  }

  void endDelivery() override {
    channel.reset();
    scopeDeliveryRunning = false;
  }
  void adoptThread(ThreadID threadID, ConversationDocumentGeneration generation, ConversationTransferEpoch epoch) override {
    thread = std::move(threadID);
    pendingCreated.reset();
    currentGeneration = generation;
    transferEpoch = epoch;
  }
  boost::asio::awaitable<void> cancelNativeObservationTasks() override { co_return; }
  void scheduleDelivery() override {}
  void beginScopeDelivery(std::shared_ptr<AgentRuntimeDeliveryChannel> scopeChannel, ConversationDocumentGeneration) override {
    channel = std::move(scopeChannel);
    scopeDeliveryRunning = true;
  }
  boost::asio::awaitable<bool> announceNativeReady(ConversationDocumentGeneration generation) override {
    if (!pageTakesNativeReady) co_return false;
    page.push_back({"", generation, "nativeReady", "", nullptr});
    co_return true;
  }
  boost::asio::awaitable<bool> deliverModelCatalogState(ConversationDocumentGeneration) override { co_return true; }
  void startNativeObservationTasks() override {}

  // The page's messages of one type, in order.
  std::vector<PageMessage> pageMessages(std::string_view type) const {
    std::vector<PageMessage> found;
    for (const auto& message : page) {
      if (message.type == type) found.push_back(message);
    }
    return found;
  }
};

}  // namespace wayfern::testing
