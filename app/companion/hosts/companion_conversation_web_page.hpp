#pragma once
// A conversation web item as a companion hosts it: the item, its assembly (the bridge and the
// commands, the first message and its coordinator, for a resumed thread the monitor its resume is
// reported to) and the surface that shows it. Main context only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/any_io_executor.hpp>

#include "app/companion/hosts/companion_conversation_item.hpp"

namespace wayfern {

class ConversationWebItem;
class ConversationWebItemAssembly;
class ConversationWebSurface;
class AgentRuntimeRecoveryView;

class CompanionConversationWebPage final : public CompanionConversationItem {
 public:
  struct Parts {
    std::shared_ptr<ConversationWebItem> item;  // required
    std::shared_ptr<ConversationWebItemAssembly> assembly;  // none for a page that only shows a thread
    boost::asio::any_io_executor mainExecutor;  // where the first message is given up
    // Told once, after the document is torn down or, for a page dropped unshown, as it goes: whoever
    // made the item gives back what it holds.
    std::function<void()> retired = nullptr;
    // Opens an empty bug-report form on the page; none: the page offers no report.
    std::function<void()> presentBugReport = nullptr;
    // The agent runtime's recovery banner shown above the page, made with its surface; none: no banner.
    std::function<std::unique_ptr<AgentRuntimeRecoveryView>()> makeRuntimeRecoveryView = nullptr;
  };

  explicit CompanionConversationWebPage(Parts parts);
  ~CompanionConversationWebPage() override;

  // The page asks for a new conversation in its place: the composition wires the page's request here.
  CompanionConversationNewTaskRequestOutcome requestNewConversation();
  const std::shared_ptr<ConversationWebItem>& webItem() const { return parts_.item; }
  // The header's report button: false when the page offers no report.
  bool presentBugReport() const {
    if (!parts_.presentBugReport) return false;
    parts_.presentBugReport();
    return true;
  }

  const ConversationWebItemID& webItemID() const override;
  std::optional<ThreadID> threadID() const override;
  std::optional<ThreadID> pendingCreatedThreadID() const override;
  // The assembly's: a page that only shows a thread submits nothing.
  AgentSubmissionSourceSnapshot submissionSourceSnapshot() const override;
  bool hasActiveConversationMutation() const override;
  bool conversationReplacementInProgress() const override { return replacementInProgress_; }
  void setConversationReplacementInProgress(bool inProgress) override;
  std::optional<ConversationDocumentReadinessOutcome> newTaskReplacementReadinessOutcome() const override;
  bool hasNewTaskReplacementReadinessHandler() const override { return *readinessHandlerInstalled_; }
  void setNewTaskReplacementReadinessHandler(ReadinessHandler handler) override;
  void setNewTaskPresentationPreparedHandler(PreparedHandler handler) override;
  void setRequestNewConversationHandler(NewConversationHandler handler) override {
    newConversationHandler_ = std::move(handler);
  }
  void startNewTaskPresentation(std::function<void(ConversationNewTaskPresentationStartResult)> completion) override;
  void restoreNewTaskPresentation(std::function<void(ConversationNewTaskPresentationRestoreResult)> completion) override;
  void focusComposerForNewTask(std::shared_ptr<const MacOSConversationComposerFocusRequest> request,
                               std::function<void(ConversationComposerFocusResult)> completion) override;
  void typeIntoComposer(const std::vector<std::string>& sent, const std::string& unsent) override;
  boost::asio::awaitable<FirstMessageSettlement> settleFirstMessageRegistryAssociation() override;
  void completeNewTaskReplacementReadiness(ConversationDocumentReadinessOutcome outcome) override;
  void forwardThreadResumeOutcome(ConversationThreadResumeOutcome outcome) override;
  void abandonPendingFirstMessage() override;
  void tearDownDocument(const std::string& reason, std::optional<std::string> detail) override;
  GtkWidget* surface() override;

 private:
  Parts parts_;
  // Declared before the surface, which holds its widget and goes first.
  std::unique_ptr<AgentRuntimeRecoveryView> runtimeRecovery_;
  std::unique_ptr<ConversationWebSurface> surface_;
  bool replacementInProgress_ = false;
  // Shared with the installed handler, which clears it as the item hands the handler its outcome.
  std::shared_ptr<bool> readinessHandlerInstalled_ = std::make_shared<bool>(false);
  NewConversationHandler newConversationHandler_;
};

}  // namespace wayfern
