#include "app/bug_report/session/bug_report_session.hpp"

#include <algorithm>
#include <set>

#include "app/account/account_client/response_feedback/macos_response_feedback.hpp"
#include "app/account/account_client/response_feedback/response_feedback_failure.hpp"
#include "app/account/account_client/response_feedback/response_feedback_image_admission.hpp"
#include "app/bug_report/session/feedback_form_rules.hpp"
#include "app/bug_report/session/feedback_record.hpp"
#include "app/feedback_telemetry/telemetry/corvane_talvo_telemetry_failure_category.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_error_identifier.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_event_builders.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/text/uuid.hpp"
#include "foundation/text/white_space.hpp"

namespace wayfern {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

namespace {

constexpr std::string_view kReportTitle = "Corvane Talvo — Bug report";
// Bug reports are kept as negative feedback.
constexpr ResponseFeedbackDirection kDirection = ResponseFeedbackDirection::negative;

JsonObject statusReply(std::string status) { return JsonObject{{"status", std::move(status)}}; }

ReportableError invalidReportError(BugReportSession::Invalid invalid) {
  const std::string_view name = foundation::caseName(invalid);
  return reportableErrorFromTextForms(name, "BugReportSession.Invalid." + std::string(name),
                                      static_cast<std::int64_t>(invalid));
}

ReportableError serializationError(const foundation::JsonWriteError&) {
  return reportableErrorFromTextForms("serializationFailed", "BugReportSession.serializationFailed", 0);
}

}  // namespace

struct BugReportSession::Report {
  std::string email;
  std::string details;
  std::vector<std::string> reasons;
  std::vector<ResponseFeedbackImage> images;
};

namespace {

bool isIssueCategory(std::string_view text) {
  const auto& categories = BugReportSession::issueCategories();
  return std::ranges::find(categories, text) != categories.end();
}

// The form's entries once every check has held, or the first check that failed.
std::expected<std::vector<std::string>, BugReportSession::Invalid> validReasons(const Json* reasons) {
  using Invalid = BugReportSession::Invalid;
  const JsonArray* list = reasons != nullptr ? reasons->ifArray() : nullptr;
  if (list == nullptr || list->size() > BugReportSession::kMaximumReasons) return std::unexpected(Invalid::reasons);
  std::vector<std::string> chosen;
  std::set<std::string, std::less<>> seen;
  for (const Json& reason : *list) {
    const std::string* text = reason.ifString();
    if (text == nullptr || !isIssueCategory(*text) || !seen.insert(*text).second) {
      return std::unexpected(Invalid::reasons);
    }
    chosen.push_back(*text);
  }
  return chosen;
}

}  // namespace

const std::vector<std::string_view>& BugReportSession::issueCategories() {
  static const std::vector<std::string_view> categories = {"account",   "model_reply", "tools",
                                                           "interface", "performance", "other"};
  return categories;
}

std::string BugReportSession::freshReceiptKey(std::string_view source) {
  return MacOSResponseFeedback::receiptKey("bug-report", source, foundation::Uuid::random().text());
}

BugReportSession::BugReportSession(BugReportSessionSetup setup, std::shared_ptr<MacOSResponseFeedback> feedback)
    : setup_(std::move(setup)), feedback_(std::move(feedback)) {}

boost::asio::awaitable<JsonObject> BugReportSession::handle(JsonObject request) {
  // The window may let go of the session while its answer is awaited.
  const auto self = shared_from_this();
  const std::string* operation = foundation::findString(request, "operation");
  if (operation == nullptr) co_return statusReply("failed");
  if (*operation == "prepare") co_return co_await prepare();
  if (*operation == "submit") co_return co_await submit(std::move(request));
  co_return co_await status();
}

boost::asio::awaitable<JsonObject> BugReportSession::prepare() {
  std::string email = co_await feedbackAccountEmail(setup_.accounts);
  const auto receipt = co_await feedback_->storedReceipt(setup_.key);
  std::string status = !receipt || receipt->status == "failed" ? "ready" : receipt->status;
  co_return JsonObject{{"status", std::move(status)},
                       {"email", std::move(email)},
                       {"initialDetails", setup_.draft ? setup_.draft->details : std::string()},
                       {"initialCategory", setup_.draft ? setup_.draft->category : std::string()}};
}

boost::asio::awaitable<JsonObject> BugReportSession::status() {
  const auto receipt = co_await feedback_->storedReceipt(setup_.key);
  co_return statusReply(receipt ? receipt->status : "failed");
}

boost::asio::awaitable<JsonObject> BugReportSession::submit(JsonObject request) {
  const auto operation = co_await feedback_->beginSubmission(setup_.key, kDirection);
  if (!operation) co_return co_await status();

  // Taking its arguments by value: it runs after the expression that makes it.
  const auto failed = [this, operation = *operation](ReportableError error,
                                                     std::string stage) -> boost::asio::awaitable<JsonObject> {
    recordFeedbackFailure(error, "prepare", operation, setup_.source, {{"preparation_stage", stage}});
    logTelemetryResponseFeedback(
        "failed", rawValue(kDirection), std::nullopt, std::nullopt, setup_.source,
        {{"failure_stage", "prepare"},
         {"failure_category", std::string(telemetryFailureCategoryValue(classifyTelemetryFailure(error.description)))},
         {"failure_code", telemetryErrorIdentifier(error)},
         {"failure_message", error.debugDescription}});
    co_await feedback_->recordFailure(setup_.key, operation, kDirection);
    co_return statusReply("failed");
  };

  auto report = validated(request);
  if (!report) {
    auto failing = failed(invalidReportError(report.error()), "validation");
    co_return co_await std::move(failing);
  }

  auto token = co_await feedbackAccessToken(setup_.accounts);
  if (!token) {
    auto failing = failed(std::move(token.error()), "account_token");
    co_return co_await std::move(failing);
  }
  auto body = foundation::writeJson(requestBody(*report));
  if (!body) {
    auto failing = failed(serializationError(body.error()), "serialization");
    co_return co_await std::move(failing);
  }

  ResponseFeedbackSubmission submission;
  submission.receiptKey = setup_.key;
  submission.operation = *operation;
  submission.direction = kDirection;
  submission.recordBody = std::move(*body);
  submission.images = std::move(report->images);
  submission.authorization = std::move(*token);
  submission.surface = setup_.source;
  const ResponseFeedbackReceipt receipt = co_await feedback_->submit(std::move(submission));
  submitted_ = receipt.status == "submitted";
  co_return statusReply(receipt.status);
}

std::expected<BugReportSession::Report, BugReportSession::Invalid> BugReportSession::validated(
    const JsonObject& request) {
  const std::string* email = foundation::findString(request, "email");
  const std::string* details = foundation::findString(request, "details");
  if (email == nullptr || details == nullptr) return std::unexpected(Invalid::missingFields);
  Report report;
  report.email = std::string(foundation::text::trimmedWhiteSpace(*email));
  if (!isAcceptableFeedbackEmail(report.email)) return std::unexpected(Invalid::email);
  report.details = std::string(foundation::text::trimmedWhiteSpace(*details));
  if (report.details.empty() || !hasAtMostCharacters(report.details, kMaximumDetailsCharacters)) {
    return std::unexpected(Invalid::details);
  }
  const Json* images = foundation::findMember(request, "images");
  const JsonArray* imageList = images != nullptr ? images->ifArray() : nullptr;
  if (imageList == nullptr || imageList->size() > kMaximumImages ||
      !std::ranges::all_of(*imageList, [](const Json& image) { return image.ifObject() != nullptr; })) {
    return std::unexpected(Invalid::images);
  }
  auto reasons = validReasons(foundation::findMember(request, "reasons"));
  if (!reasons) return std::unexpected(reasons.error());
  report.reasons = std::move(*reasons);
  for (const Json& image : *imageList) {
    const std::string* base64 = image.findString("base64");
    const std::string* mimeType = image.findString("mimeType");
    auto admitted = base64 && mimeType ? responseFeedbackImageFromBase64(*base64, *mimeType) : std::nullopt;
    if (!admitted) return std::unexpected(Invalid::imageEncoding);
    report.images.push_back(std::move(*admitted));
  }
  return report;
}

std::string BugReportSession::reportText(const Report& report) const {
  std::string reasons;
  for (const auto& reason : report.reasons) reasons += (reasons.empty() ? "" : ", ") + reason;
  std::string environment = setup_.environment.diagnosticSummary() + "\nFeedback entry: " + setup_.source;
  if (setup_.threadID) environment += "\nRuntime thread ID: " + *setup_.threadID;
  return "Issue categories: " + reasons + "\n\n" + report.details + "\n\n--- Environment ---\n" + environment;
}

Json BugReportSession::requestBody(const Report& report) const {
  return feedbackRecord(setup_.environment, {report.email, std::string(kReportTitle), "Bug", reportText(report)});
}

}  // namespace wayfern
