#pragma once
// A conversation web item as the commands see it, for their tests: a document, a thread, the real bus
// of the test and its channel, settings kept in a real file, and a record of every answer. The answers,
// the resume monitor and the workspace are plain state here; a test changes what it needs.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/conversation/commands/item/conversation_command_item.hpp"
#include "foundation/json/json_coding.hpp"

namespace wayfern::testing {

// One answer the page received.
struct CommandAnswer {
  std::string requestID;
  ConversationDocumentGeneration generation;
  std::optional<VadedJSONValue> result;          // a "commandResult"
  std::optional<ConversationWebItemFailure> failure;  // a "failure"
};

// A state message the page received.
struct PageMessage {
  VadedJSONValue message;
  ConversationDocumentGeneration generation;
};

class CommandTestItem final : public ConversationCommandItem {
 public:
  CommandTestItem(AgentRuntimeService runtime, foundation::Clock& clock, WayfernSettingsAccess settings)
      : runtime_(std::move(runtime)), clock_(clock), settings_(std::move(settings)) {}

  std::optional<ConversationDocumentGeneration> generation() const override { return document; }
  std::optional<ThreadID> threadID() const override { return thread; }
  AgentRuntimeService runtime() const override { return runtime_; }
  std::shared_ptr<AgentRuntimeDeliveryChannel> deliveryChannel() const override { return channel; }
  const WayfernSettingsAccess& settings() const override { return settings_; }
  AgentSubmissionSourceSnapshot submissionSourceSnapshot() const override { return AgentSubmissionSourceSnapshot::none(); }
  std::shared_ptr<AgentSubmissionProvenanceStore> submissionProvenanceStore() const override { return provenance; }
  foundation::Clock& clock() override { return clock_; }

  boost::asio::awaitable<bool> hasAcceptedAccount() override {
    ++accountChecks;
    if (accountGate) co_return co_await accountGate();
    co_return accountAccepted;
  }

  boost::asio::awaitable<bool> deliverCommandResult(VadedJSONValue result, std::string requestID,
                                                    ConversationDocumentGeneration of) override {
    answers.push_back({std::move(requestID), of, std::move(result), std::nullopt});
    co_return pageTakesResults;
  }
  boost::asio::awaitable<void> sendFailure(ConversationWebItemFailure failure, std::string requestID,
                                           ConversationDocumentGeneration of) override {
    answers.push_back({std::move(requestID), of, std::nullopt, std::move(failure)});
    co_return;
  }
  boost::asio::awaitable<bool> deliverJSON(VadedJSONValue message, ConversationDocumentGeneration of) override {
    messages.push_back({std::move(message), of});
    co_return pageTakesMessages;
  }
  boost::asio::awaitable<void> closeDeliveryChannel(ConversationDocumentGeneration of) override {
    closedChannels.push_back(of);
    co_return;
  }
  void forwardThreadResumeSucceeded(ThreadID resumed) override { resumeOutcomes.push_back(resumed.rawValue()); }
  void forwardThreadResumeFailed(ConversationWebItemFailure failure) override {
    resumeOutcomes.push_back("failed:" + failure.code());
  }

  boost::asio::awaitable<std::expected<std::filesystem::path, ConversationWebItemFailure>> resolveWorkspace(
      std::shared_ptr<AgentRuntimeBus>, AgentRuntimeDeliveryChannelID, AgentRuntimeBusDeadline) override {
    if (!workspace) co_return std::unexpected(ConversationWebItemFailure(ConversationWebItemFailure::Case::workspaceUnavailable));
    co_return *workspace;
  }
  // The workspace a resumed thread reports at "thread"."cwd"; one already set must be the same.
  bool adoptThreadWorkspace(const VadedJSONValue& result) override {
    const auto* threadObject = result.find("thread");
    const auto* cwd = threadObject ? threadObject->findString("cwd") : nullptr;
    if (!cwd || (workspace && *workspace != *cwd)) return false;
    workspace = *cwd;
    return true;
  }
  boost::asio::awaitable<VadedJSONValue> annotateTurnCostPersistence(VadedJSONValue result, ThreadID) override {
    if (auto* object = result.ifObject()) object->insert_or_assign("wayfernTurnCostPersistence", VadedJSONObject{{"status", "disabled"}});
    co_return result;
  }
  VadedJSONValue authorizeThreadResponse(VadedJSONValue result, ConversationBridgeCommandKind kind) override {
    authorizedKinds.push_back(kind);
    return result;
  }

  // The configuration in its stored form; the snapshot for the item's thread and workspace.
  std::optional<ThreadPermissionRecoverySnapshot> permissionRecoverySnapshot(const VadedJSONValue& json) override {
    auto configuration = foundation::decodeJSON<ResolvedPermissionConfiguration>(json);
    if (!configuration || !thread || !workspace) return std::nullopt;
    auto snapshot = ThreadPermissionRecoverySnapshot::initValidating(*thread, WorkspaceLocation::file(workspace->string()),
                                                                     *configuration);
    return snapshot ? std::optional(*snapshot) : std::nullopt;
  }
  // The page may not name the workspace; a snapshot writes its workspace in.
  std::optional<VadedJSONValue> applyPermissionRecovery(
      VadedJSONValue params, const std::optional<ThreadPermissionRecoverySnapshot>& snapshot) override {
    auto* object = params.ifObject();
    if (!object || object->contains("cwd")) return std::nullopt;
    if (snapshot) object->insert_or_assign("cwd", snapshot->workspacePath());
    return params;
  }
  VadedJSONValue permissionRecoverySettingsUpdate(const ThreadPermissionRecoverySnapshot& snapshot) override {
    return VadedJSONObject{{"cwd", snapshot.workspacePath()}, {"sandboxPolicy", "direct"}};
  }

  // What the test sets.
  std::optional<ConversationDocumentGeneration> document = ConversationDocumentGeneration::random();
  std::optional<ThreadID> thread;
  std::shared_ptr<AgentRuntimeDeliveryChannel> channel;
  std::optional<std::filesystem::path> workspace;
  std::shared_ptr<AgentSubmissionProvenanceStore> provenance;
  bool accountAccepted = true;
  // When set, asked instead of `accountAccepted` (a real account service's gate).
  std::function<boost::asio::awaitable<bool>()> accountGate;
  bool pageTakesResults = true;
  bool pageTakesMessages = true;
  // What the commands did.
  std::vector<CommandAnswer> answers;
  std::vector<PageMessage> messages;
  std::vector<ConversationDocumentGeneration> closedChannels;
  std::vector<std::string> resumeOutcomes;
  std::vector<ConversationBridgeCommandKind> authorizedKinds;
  int accountChecks = 0;

 private:
  AgentRuntimeService runtime_;
  foundation::Clock& clock_;
  WayfernSettingsAccess settings_;
};

}  // namespace wayfern::testing
