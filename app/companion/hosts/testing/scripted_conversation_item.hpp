#pragma once
// For tests: a conversation page whose answers the test gives. It records every call the hosting makes
// of it, keeps the handlers installed on it so the test can fire them, and holds the completions of
// presentation requests until the test answers them.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/companion/hosts/companion_conversation_item.hpp"

namespace companion_hosts_tests {

using namespace wayfern;

class ScriptedConversationItem final : public CompanionConversationItem {
 public:
  explicit ScriptedConversationItem(std::optional<ThreadID> thread = std::nullopt) : thread_(std::move(thread)) {}

  // What the test reads.
  struct Calls {
    std::vector<std::string> events;  // "readiness:<code>", "resume:<code>", "abandon", "teardown:<reason>"
    std::optional<std::string> endReason;
    std::vector<std::function<void(ConversationNewTaskPresentationStartResult)>> startRequests;
    std::vector<std::function<void(ConversationNewTaskPresentationRestoreResult)>> restoreRequests;
    std::vector<std::shared_ptr<const MacOSConversationComposerFocusRequest>> focusRequests;
    std::vector<std::function<void(ConversationComposerFocusResult)>> focusCompletions;
  };
  // What the test sets.
  struct Script {
    std::optional<ThreadID> pendingCreatedThread;
    bool mutationActive = false;
    FirstMessageSettlement settlement;
    AgentSubmissionSourceSnapshot submissionSource = AgentSubmissionSourceSnapshot::none();
    GtkWidget* surface = nullptr;  // none: a page never put on screen
  };
  Calls calls;
  Script script;
  PreparedHandler preparedHandler;
  NewConversationHandler newConversationHandler;

  const ConversationWebItemID& webItemID() const override { return id_; }
  std::optional<ThreadID> threadID() const override { return thread_; }
  void setThread(std::optional<ThreadID> thread) { thread_ = std::move(thread); }
  std::optional<ThreadID> pendingCreatedThreadID() const override { return script.pendingCreatedThread; }
  AgentSubmissionSourceSnapshot submissionSourceSnapshot() const override { return script.submissionSource; }
  bool hasActiveConversationMutation() const override { return script.mutationActive; }
  bool conversationReplacementInProgress() const override { return replacementInProgress_; }
  void setConversationReplacementInProgress(bool inProgress) override { replacementInProgress_ = inProgress; }

  std::optional<ConversationDocumentReadinessOutcome> newTaskReplacementReadinessOutcome() const override {
    return readiness_;
  }
  bool hasNewTaskReplacementReadinessHandler() const override { return static_cast<bool>(readinessHandler_); }
  void setNewTaskReplacementReadinessHandler(ReadinessHandler handler) override { readinessHandler_ = std::move(handler); }
  void setNewTaskPresentationPreparedHandler(PreparedHandler handler) override { preparedHandler = std::move(handler); }
  void setRequestNewConversationHandler(NewConversationHandler handler) override {
    newConversationHandler = std::move(handler);
  }

  void startNewTaskPresentation(std::function<void(ConversationNewTaskPresentationStartResult)> completion) override {
    calls.startRequests.push_back(std::move(completion));
  }
  void restoreNewTaskPresentation(std::function<void(ConversationNewTaskPresentationRestoreResult)> completion) override {
    calls.restoreRequests.push_back(std::move(completion));
  }
  void focusComposerForNewTask(std::shared_ptr<const MacOSConversationComposerFocusRequest> request,
                               std::function<void(ConversationComposerFocusResult)> completion) override {
    calls.focusRequests.push_back(std::move(request));
    calls.focusCompletions.push_back(std::move(completion));
  }
  // A scripted page has no composer.
  void typeIntoComposer(const std::vector<std::string>&, const std::string&) override {}
  boost::asio::awaitable<FirstMessageSettlement> settleFirstMessageRegistryAssociation() override {
    co_return script.settlement;
  }

  void completeNewTaskReplacementReadiness(ConversationDocumentReadinessOutcome outcome) override {
    calls.events.push_back("readiness:" + code(outcome.failure));
    if (readiness_) return;
    readiness_ = outcome;
    if (auto handler = std::exchange(readinessHandler_, nullptr)) handler(id_, outcome);
  }
  void forwardThreadResumeOutcome(ConversationThreadResumeOutcome outcome) override {  // NOLINT: by value, as the interface
    calls.events.push_back("resume:" + (outcome.failure() ? outcome.failure()->code() : std::string("succeeded")));
  }
  void abandonPendingFirstMessage() override { calls.events.push_back("abandon"); }
  void tearDownDocument(const std::string& reason, std::optional<std::string> detail) override {
    calls.events.push_back("teardown:" + reason + (detail ? ":" + *detail : ""));
    calls.endReason = reason;
  }
  GtkWidget* surface() override { return script.surface; }

  // The page's document answers its readiness.
  void reportReadiness(ConversationDocumentReadinessOutcome outcome) { completeNewTaskReplacementReadiness(outcome); }
  void reportPrepared() {
    if (preparedHandler) preparedHandler(id_);
  }

 private:
  static std::string code(const std::optional<ConversationWebItemFailure>& failure) {
    return failure ? std::string(failure->code()) : "ready";
  }

  ConversationWebItemID id_ = ConversationWebItemID::random();
  std::optional<ThreadID> thread_;
  bool replacementInProgress_ = false;
  std::optional<ConversationDocumentReadinessOutcome> readiness_;
  ReadinessHandler readinessHandler_;
};

}  // namespace companion_hosts_tests
