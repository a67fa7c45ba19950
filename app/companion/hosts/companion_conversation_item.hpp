#pragma once
// What a companion's conversation hosting reads and drives of one conversation page: its thread, its
// new-task presentation and readiness, its composer focus and the four steps that end it. The
// conversation web item stands behind it in the application; tests put scripted pages behind it.
// Main thread only; completions run on the main thread.
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "app/conversation/history_list/home_history_conversation.hpp"
#include "app/conversation/page_bridge/bridge/conversation_first_message_coordinator_failure.hpp"
#include "app/conversation/first_message/resume_monitor/conversation_thread_resume_monitor.hpp"
#include "app/conversation/page_bridge/bridge/conversation_bridge_identifiers.hpp"
#include "app/conversation/page_bridge/bridge/conversation_presentation_results.hpp"
#include "app/conversation/page_bridge/web_view/conversation_composer_focus.hpp"
#include "app/shared_values/agent_submission_source.hpp"
#include "app/agent_ids/thread_id.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

class CompanionConversationItem {
 public:
  using ReadinessHandler =
      std::function<void(const ConversationWebItemID&, const ConversationDocumentReadinessOutcome&)>;
  using PreparedHandler = std::function<void(const ConversationWebItemID&)>;
  using NewConversationHandler = std::function<CompanionConversationNewTaskRequestOutcome()>;
  using FirstMessageSettlement = std::expected<void, ConversationFirstMessageCoordinatorFailure>;

  virtual ~CompanionConversationItem() = default;

  virtual const ConversationWebItemID& webItemID() const = 0;
  virtual std::optional<ThreadID> threadID() const = 0;
  // The thread a failed first message left, not yet adopted by the page.
  virtual std::optional<ThreadID> pendingCreatedThreadID() const = 0;
  // Whom the page's turns are submitted as: a companion's source, or none.
  virtual AgentSubmissionSourceSnapshot submissionSourceSnapshot() const = 0;
  // A rename, deletion or other change of the conversation is on its way.
  virtual bool hasActiveConversationMutation() const = 0;
  virtual bool conversationReplacementInProgress() const = 0;
  virtual void setConversationReplacementInProgress(bool inProgress) = 0;

  // The first readiness outcome of the page's document, kept once received.
  virtual std::optional<ConversationDocumentReadinessOutcome> newTaskReplacementReadinessOutcome() const = 0;
  virtual bool hasNewTaskReplacementReadinessHandler() const = 0;
  // An empty handler removes the installed one.
  virtual void setNewTaskReplacementReadinessHandler(ReadinessHandler handler) = 0;
  // Called when the page has switched to its "preparing" presentation.
  virtual void setNewTaskPresentationPreparedHandler(PreparedHandler handler) = 0;
  // Called when the page asks for a new conversation.
  virtual void setRequestNewConversationHandler(NewConversationHandler handler) = 0;

  virtual void startNewTaskPresentation(std::function<void(ConversationNewTaskPresentationStartResult)> completion) = 0;
  virtual void restoreNewTaskPresentation(
      std::function<void(ConversationNewTaskPresentationRestoreResult)> completion) = 0;
  virtual void focusComposerForNewTask(std::shared_ptr<const MacOSConversationComposerFocusRequest> request,
                                       std::function<void(ConversationComposerFocusResult)> completion) = 0;
  // What the person typed while a new task's page was being prepared: each of `sent` sent in turn as with
  // Return in the composer, then `unsent` left in it, the page taking the keyboard focus.
  virtual void typeIntoComposer(const std::vector<std::string>& sent, const std::string& unsent) = 0;
  // Settles the registry association a first message of this page left pending; succeeds at once
  // for a page without a first message.
  virtual boost::asio::awaitable<FirstMessageSettlement> settleFirstMessageRegistryAssociation() = 0;

  // The steps that end the item, in the order its host takes them.
  virtual void completeNewTaskReplacementReadiness(ConversationDocumentReadinessOutcome outcome) = 0;
  virtual void forwardThreadResumeOutcome(ConversationThreadResumeOutcome outcome) = 0;
  virtual void abandonPendingFirstMessage() = 0;
  virtual void tearDownDocument(const std::string& reason, std::optional<std::string> detail) = 0;

  // The widget that shows the page; the host view stacks it. Owned by the item.
  virtual GtkWidget* surface() = 0;
};

}  // namespace wayfern
