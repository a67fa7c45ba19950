#pragma once
// ConversationBugReports: the bug-report forms of one conversation page. A failure the page met (its
// "reportFailure" request) or the companion's report button opens the page's own form: the report gets a
// session (reused for the same failure on the same thread until it is submitted), and a page script tells
// the current document which report to show. The form's messages name their report ("reportID") and are
// handed to its session. Main context only; the page is reached through a narrow port, so the commands
// need no web view.
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/account/account_services/account_service/corvane_account_composition.hpp"
#include "app/bug_report/session/conversation_bug_report_store.hpp"
#include "app/conversation/page_bridge/bridge/conversation_bridge_command.hpp"
#include "app/conversation/page_bridge/bridge/conversation_web_item_failure.hpp"
#include "app/feedback_telemetry/feedback/failure_feedback_draft.hpp"

namespace wayfern {

class ConversationCommandItem;
class MacOSResponseFeedback;

// The page the forms are shown on: the web item's current document and view.
class ConversationBugReportPage {
 public:
  // What a page script gave back: its text result (none for another kind of value), or the engine's error code.
  using ScriptResult = std::expected<std::optional<std::string>, std::int64_t>;

  virtual ~ConversationBugReportPage() = default;
  virtual std::optional<ConversationDocumentGeneration> generation() const = 0;
  virtual std::optional<std::string> threadID() const = 0;
  // The current view, only compared; none once it has gone.
  virtual const void* view() const = 0;
  // Runs `body` as an asynchronous function of the current view's page with the text arguments.
  virtual boost::asio::awaitable<ScriptResult> callPageFunction(std::string body, std::string generation,
                                                                std::string reportID) = 0;
  virtual void setLastFailure(ConversationWebItemFailure failure) = 0;
};

struct ConversationBugReportServices {
  std::shared_ptr<MacOSResponseFeedback> feedback;  // required
  CorvaneAccountAccess accounts;
  // The locale code of the effective interface language.
  std::function<std::string()> languageCode;
  // The evidence of the page's last failed sign-in, if any.
  std::function<std::optional<std::string>()> signInFailureEvidence;
};

class ConversationBugReports {
 public:
  // Sets the pending report, announces it, and tells whether a listener took it.
  static constexpr const char* kPresentationScript =
      "if (window.WayfernDocumentGeneration !== generation) return 'stale';\n"
      "window.WayfernPendingBugReport = reportID;\n"
      "window.dispatchEvent(new Event('corvane-talvo-report-problem'));\n"
      "return Object.prototype.hasOwnProperty.call(window, 'WayfernPendingBugReport') ? 'unaccepted' : 'accepted';";
  static constexpr std::size_t kMaximumStageCharacters = 200;

  ConversationBugReports(std::shared_ptr<ConversationBugReportPage> page, ConversationBugReportServices services);

  // Shows the form of the draft's report (an empty one without a draft) on the current document, which must be
  // `expectedGeneration` when one is given.
  boost::asio::awaitable<std::expected<void, ConversationWebItemFailure>> presentBugReport(
      std::optional<FailureFeedbackDraft> draft, std::optional<ConversationDocumentGeneration> expectedGeneration);

  // The page's "reportFailure" request; answers the page through `item`.
  boost::asio::awaitable<void> reportFailure(ConversationCommandItem& item, const ConversationBridgeCommand& command);
  // A message of an open form (it carries "reportID"); answers with the session's text replies.
  boost::asio::awaitable<void> forwardFormMessage(ConversationCommandItem& item,
                                                  const ConversationBridgeCommand& command);

 private:
  std::shared_ptr<BugReportSession> newSession(const std::optional<FailureFeedbackDraft>& draft) const;
  std::string languageCode() const;

  std::shared_ptr<ConversationBugReportPage> page_;
  ConversationBugReportServices services_;
  ConversationBugReportStore store_;
};

// The evidence a failure report hands to its draft: the thread, the page's evidence and, for a failed sign-in,
// the native sign-in evidence.
std::string conversationFailureEvidence(const std::optional<std::string>& threadID, const std::string& stage,
                                        const std::string& pageEvidence,
                                        const std::optional<std::string>& signInFailureEvidence);

}  // namespace wayfern
