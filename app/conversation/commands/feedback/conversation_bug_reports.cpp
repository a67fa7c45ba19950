#include "app/conversation/commands/feedback/conversation_bug_reports.hpp"

#include <boost/asio/this_coro.hpp>

#include "app/account/account_client/response_feedback/macos_response_feedback.hpp"
#include "app/agent_tools/failure_reporting/operation_failure_reporting.hpp"
#include "app/bug_report/session/bug_report_session.hpp"
#include "app/bug_report/session/feedback_form_rules.hpp"
#include "app/conversation/commands/item/conversation_command_item.hpp"
#include "app/conversation/page_bridge/bridge/conversation_web_item_failure_reporting.hpp"
#include "app/feedback_telemetry/feedback/response_feedback_environment.hpp"
#include "app/feedback_telemetry/telemetry/non_fatal_error_recorder.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using foundation::Json;
using foundation::JsonObject;
using Failure = ConversationWebItemFailure;

constexpr const char* kPresentationOperation = "presentBugReport(draft:expectedGeneration:)";
constexpr const char* kPresentationFeature = "bug_report_presentation";
constexpr const char* kSignInStage = "login.corvane";

Json formRefusal() { return JsonObject{{"status", "failed"}}; }
Json formPresented() { return JsonObject{{"status", "ready"}}; }

boost::asio::awaitable<bool> presentationCancelled() {
  const auto state = co_await boost::asio::this_coro::cancellation_state;
  co_return state.cancelled() != boost::asio::cancellation_type::none;
}

ReportableError presentationScriptError(std::int64_t code) {
  const std::string text = "javaScriptError(code: " + std::to_string(code) + ")";
  return reportableErrorFromTextForms(text, "WebKitJavascriptError." + text, code);
}

// The reply's texts only: the page reads nothing else.
Json formReplyTexts(const JsonObject& reply) {
  JsonObject answer;
  for (const auto& [key, value] : reply) {
    if (const std::string* text = value.ifString()) answer.emplace(key, *text);
  }
  return answer;
}

}  // namespace

std::string conversationFailureEvidence(const std::optional<std::string>& threadID, const std::string& stage,
                                        const std::string& pageEvidence,
                                        const std::optional<std::string>& signInFailureEvidence) {
  std::string evidence = "Runtime thread ID: " + threadID.value_or("not collected") + "\n" + pageEvidence;
  if (stage == kSignInStage && signInFailureEvidence) evidence += "\nNative login evidence:\n" + *signInFailureEvidence;
  return evidence;
}

ConversationBugReports::ConversationBugReports(std::shared_ptr<ConversationBugReportPage> page,
                                               ConversationBugReportServices services)
    : page_(std::move(page)), services_(std::move(services)) {}

std::string ConversationBugReports::languageCode() const {
  return services_.languageCode ? services_.languageCode() : std::string("en");
}

std::shared_ptr<BugReportSession> ConversationBugReports::newSession(
    const std::optional<FailureFeedbackDraft>& draft) const {
  return std::make_shared<BugReportSession>(
      BugReportSessionSetup{.source = "conversation",
                            .threadID = page_->threadID(),
                            .accounts = services_.accounts,
                            .environment = ResponseFeedbackEnvironment::current(languageCode()),
                            .draft = draft,
                            .key = BugReportSession::freshReceiptKey("conversation")},
      services_.feedback);
}

boost::asio::awaitable<std::expected<void, ConversationWebItemFailure>> ConversationBugReports::presentBugReport(
    std::optional<FailureFeedbackDraft> draft, std::optional<ConversationDocumentGeneration> expectedGeneration) {
  const auto generation = page_->generation();
  const void* view = page_->view();
  if (!generation || view == nullptr) co_return std::unexpected(Failure::documentNotReady());
  if ((expectedGeneration && *expectedGeneration != *generation) || co_await presentationCancelled()) {
    co_return std::unexpected(Failure::documentNotCurrent());
  }
  const ConversationBugReportStore::Identity identity{page_->threadID(),
                                                      draft ? std::optional(draft->id) : std::nullopt};
  const auto entry = store_.entryFor(identity, [&] { return newSession(draft); });

  const auto result = co_await page_->callPageFunction(kPresentationScript, generation->text(), entry.id);
  // An answer of a document that has gone since is nobody's concern.
  if (page_->generation() != generation || page_->view() != view || co_await presentationCancelled()) {
    co_return std::unexpected(Failure::documentNotCurrent());
  }
  if (!result) {
    page_->setLastFailure(Failure::javaScriptDeliveryFailed(result.error()));
    recordNonFatalError(presentationScriptError(result.error()), kPresentationFeature);
    co_return std::unexpected(Failure::javaScriptDeliveryFailed(result.error()));
  }
  if (*result == std::optional<std::string>("accepted")) co_return std::expected<void, Failure>{};
  const Failure failure = *result == std::optional<std::string>("stale")
                              ? Failure::documentNotCurrent()
                              : Failure::presentationTransitionDeliveryFailed();
  page_->setLastFailure(failure);
  reportOperationFailure(failure, kPresentationFeature, kPresentationOperation);
  co_return std::unexpected(failure);
}

boost::asio::awaitable<void> ConversationBugReports::reportFailure(ConversationCommandItem& item,
                                                                   const ConversationBridgeCommand& command) {
  const JsonObject* params = command.params.ifObject();
  const std::string* category = params ? foundation::findString(*params, "failureCategory") : nullptr;
  const std::string* stage = params ? foundation::findString(*params, "failureStage") : nullptr;
  if (!category || (*category != "account" && *category != "model_reply") || !stage ||
      !hasAtMostCharacters(*stage, kMaximumStageCharacters)) {
    (void)co_await item.deliverCommandResult(formRefusal(), command.requestID, command.generation);
    co_return;
  }
  const std::string* pageEvidence = foundation::findString(*params, "failureEvidence");
  const std::string evidence =
      conversationFailureEvidence(page_->threadID(), *stage, pageEvidence ? *pageEvidence : std::string(),
                                  services_.signInFailureEvidence ? services_.signInFailureEvidence() : std::nullopt);
  FailureFeedbackDraft draft(*category, *stage, evidence, languageCode());
  const auto presented = co_await presentBugReport(std::move(draft), command.generation);
  if (presented) {
    (void)co_await item.deliverCommandResult(formPresented(), command.requestID, command.generation);
  } else {
    co_await item.sendFailure(presented.error(), command.requestID, command.generation);
  }
}

boost::asio::awaitable<void> ConversationBugReports::forwardFormMessage(ConversationCommandItem& item,
                                                                        const ConversationBridgeCommand& command) {
  const JsonObject* params = command.params.ifObject();
  const std::string* reportID = params ? foundation::findString(*params, "reportID") : nullptr;
  const auto session = reportID ? store_.session(*reportID) : nullptr;
  // A plain copy of what the page sent, as the session reads it.
  std::optional<Json> request;
  if (session) {
    if (const auto written = foundation::writeJson(command.params)) {
      if (auto read = foundation::readJson(*written)) request = std::move(*read);
    }
  }
  if (!request || request->ifObject() == nullptr) {
    (void)co_await item.deliverCommandResult(formRefusal(), command.requestID, command.generation);
    co_return;
  }
  const auto reply = co_await session->handle(*request->ifObject());
  (void)co_await item.deliverCommandResult(formReplyTexts(reply), command.requestID, command.generation);
}

}  // namespace wayfern
