#include "app/account/account_client/response_feedback/macos_response_feedback.hpp"

#include <boost/asio/this_coro.hpp>
#include <boost/url/parse.hpp>

#include "app/account/account_client/api/corvane_api_error_reports.hpp"
#include "app/account/account_client/response_feedback/response_feedback_failure.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_error_identifier.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_event_builders.hpp"
#include "foundation/concurrency/cancellation.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/text/utf8.hpp"
#include "foundation/text/white_space.hpp"

namespace wayfern {
namespace {

constexpr std::string_view kReceiptKeyPrefix = "corvane-talvo.response-feedback.";
constexpr std::string_view kImagePath = "/api/v1/app/feedback/image";
constexpr std::string_view kRecordPath = "/api/v1/app/feedback/v2";
constexpr std::size_t kMaximumImageLinkCharacters = 8192;
constexpr std::size_t kMaximumFeedbackIdCharacters = 256;

constexpr std::string_view kUploadRejected =
    "Attachment upload rejected or response invalid: expected HTTP 2xx, numeric API code 0 and a valid HTTPS "
    "data.images URL.";

bool isSuccessStatus(long status) { return status >= 200 && status <= 299; }

// The answer's JSON object, when the body is within the limit and is one.
std::optional<foundation::JsonObject> feedbackAnswerObject(const CorvaneHTTPResponse& answer) {
  if (answer.bodyExceedsLimit) return std::nullopt;
  auto json = foundation::readJson(answer.body);
  if (!json || !json->ifObject()) return std::nullopt;
  return std::move(*json->ifObject());
}

// A numeric "code" (a boolean is no number); nothing when absent or of another type.
std::optional<double> numericCode(const foundation::JsonObject& object) {
  const foundation::Json* code = foundation::findMember(object, "code");
  if (code == nullptr) return std::nullopt;
  if (const auto* integer = code->ifInteger()) return static_cast<double>(*integer);
  if (const auto* unsignedInteger = code->ifUnsignedInteger()) return static_cast<double>(*unsignedInteger);
  if (const auto* number = code->ifNumber()) return *number;
  return std::nullopt;
}

// An https URL with a host and no user information, without commas and white space.
bool isAcceptableImageLink(std::string_view link) {
  if (foundation::text::scalarCount(link) > kMaximumImageLinkCharacters) return false;
  if (link.find(',') != std::string_view::npos) return false;
  for (const char32_t scalar : foundation::text::scalars(link)) {
    if (foundation::text::isWhiteSpace(scalar)) return false;
  }
  const auto parsed = boost::urls::parse_uri(link);
  return parsed && parsed->scheme() == "https" && parsed->has_authority() && !parsed->host().empty() &&
         !parsed->has_userinfo();
}

std::optional<std::string> acceptedImageLink(const CorvaneHTTPResponse& answer) {
  if (!isSuccessStatus(answer.statusCode)) return std::nullopt;
  const auto object = feedbackAnswerObject(answer);
  if (!object || numericCode(*object) != 0.0) return std::nullopt;
  const foundation::Json* data = foundation::findMember(*object, "data");
  const std::string* link = data != nullptr ? data->findString("images") : nullptr;
  if (link == nullptr || !isAcceptableImageLink(*link)) return std::nullopt;
  return *link;
}

std::string feedbackBoundary() { return "CorvaneTalvo-" + foundation::Uuid::random().text(); }

std::string multipartImageBody(const ResponseFeedbackImage& image, const std::string& boundary) {
  const std::string extension = image.mimeType == "image/png" ? "png" : "jpg";
  std::string body = "--" + boundary + "\r\n";
  body += "Content-Disposition: form-data; name=\"file\"; filename=\"feedback." + extension + "\"\r\n";
  body += "Content-Type: " + image.mimeType + "\r\n\r\n";
  body += image.data;
  body += "\r\n--" + boundary + "--\r\n";
  return body;
}

// The record with "data"."files" set to the links; nothing when the root or "data" is no object.
std::optional<std::string> recordWithFiles(std::string_view recordBody, const std::vector<std::string>& links) {
  auto json = foundation::readJson(recordBody);
  if (!json || !json->ifObject()) return std::nullopt;
  auto data = json->ifObject()->find("data");
  if (data == json->ifObject()->end() || !data->second.ifObject()) return std::nullopt;
  std::string files;
  for (const auto& link : links) files += (files.empty() ? "" : " , ") + link;
  (*data->second.ifObject())["files"] = files;
  auto written = foundation::writeJson(*json);
  if (!written) return std::nullopt;
  return std::move(*written);
}

struct RecordOutcome {
  std::string status;  // "submitted", "failed" or "unknown"
  std::optional<std::string> feedbackId;
  std::optional<double> code;
};

RecordOutcome classifyRecordAnswer(const CorvaneHTTPResponse& answer) {
  const auto object = feedbackAnswerObject(answer);
  const std::optional<double> code = object ? numericCode(*object) : std::nullopt;
  const long status = answer.statusCode;
  if (isSuccessStatus(status) && code == 0.0) {
    std::optional<std::string> feedbackId;
    const foundation::Json* data = foundation::findMember(*object, "data");
    const std::string* identifier = data != nullptr ? data->findString("feedback_id") : nullptr;
    if (identifier != nullptr && foundation::text::scalarCount(*identifier) <= kMaximumFeedbackIdCharacters) {
      feedbackId = *identifier;
    }
    return {"submitted", std::move(feedbackId), code};
  }
  if (status >= 400 && status <= 499 && status != 408) return {"failed", std::nullopt, code};
  const bool nonZeroCode = code.has_value() && *code != 0.0;
  const foundation::Json* rawCode = object ? foundation::findMember(*object, "code") : nullptr;
  const bool trueCode = rawCode != nullptr && rawCode->ifBool() != nullptr && *rawCode->ifBool();
  if (isSuccessStatus(status) && (nonZeroCode || trueCode)) return {"failed", std::nullopt, code};
  return {"unknown", std::nullopt, code};
}

// The record could not have reached the service for these codes.
bool recordCertainlyNotSent(const URLLoadingError& error) {
  return error.code == URLLoadingError::notConnectedToInternet || error.code == URLLoadingError::cannotFindHost ||
         error.code == URLLoadingError::dnsLookupFailed || error.code == URLLoadingError::cannotConnectToHost;
}

std::string codeText(const std::optional<double>& code) {
  if (!code) return "missing or invalid";
  std::string text = *code == static_cast<double>(static_cast<std::int64_t>(*code))
                         ? std::to_string(static_cast<std::int64_t>(*code))
                         : std::to_string(*code);
  return text;
}

ReportableError taskCancelledError() {
  return urlLoadingReportableError(URLLoadingError{URLLoadingError::cancelled, "cancelled"});
}

std::string sourceOf(const ResponseFeedbackSubmission& submission) { return submission.surface.value_or("response"); }

void logFeedbackStage(const ResponseFeedbackSubmission& submission, std::string_view stage,
                      std::map<std::string, std::string> extra, std::optional<std::string> reason = std::nullopt) {
  logTelemetryResponseFeedback(stage, rawValue(submission.direction), std::move(reason), submission.modelService,
                               submission.surface, std::move(extra));
}

}  // namespace

MacOSResponseFeedback::MacOSResponseFeedback(const boost::asio::any_io_executor& executor, std::string webBaseURL,
                                             std::shared_ptr<CorvaneURLSession> session, platform::UserDefaults& defaults,
                                             foundation::BlockingExecutor* blocking)
    : Actor(executor),
      webBaseURL_(std::move(webBaseURL)),
      session_(std::move(session)),
      defaults_(defaults),
      blocking_(blocking),
      writes_(defaults, blocking) {
  while (!webBaseURL_.empty() && webBaseURL_.back() == '/') webBaseURL_.pop_back();
}

CorvaneURLSessionConfiguration MacOSResponseFeedback::sessionConfiguration() {
  CorvaneURLSessionConfiguration configuration;
  configuration.requestTimeout = std::chrono::seconds(30);
  configuration.resourceTimeout = std::chrono::seconds(30);
  return configuration;
}

std::string MacOSResponseFeedback::receiptKey(std::string_view first, std::string_view second, std::string_view third) {
  std::string joined(first);
  joined += '\0';
  joined += second;
  joined += '\0';
  joined += third;
  const auto digest = foundation::sha256(joined);
  return std::string(kReceiptKeyPrefix) + foundation::lowercaseHex(digest);
}

boost::asio::awaitable<void> MacOSResponseFeedback::loadReceipt(std::string key) {
  requireOwnStrand();
  if (known_.contains(key)) co_return;
  std::optional<foundation::Json> stored;
  if (blocking_ == nullptr) {
    stored = defaults_.value(key);
  } else {
    // The defaults read their file again when it changed, which the strand must not wait for.
    auto reading = blocking_->run([&defaults = defaults_, key] { return defaults.value(key); });
    stored = co_await std::move(reading);
  }
  std::optional<ResponseFeedbackReceipt> receipt;
  if (stored) {
    if (auto decoded = foundation::decodeJSON<ResponseFeedbackReceipt>(*stored)) receipt = std::move(*decoded);
  }
  known_.try_emplace(std::move(key), std::move(receipt));  // a receipt stored here meanwhile is newer
}

std::optional<ResponseFeedbackReceipt> MacOSResponseFeedback::readReceipt(const std::string& key) const {
  requireOwnStrand();
  const auto known = known_.find(key);
  if (known == known_.end() || !known->second) return std::nullopt;
  const ResponseFeedbackReceipt& receipt = *known->second;
  if (receipt.status != "pending") return receipt;
  return ResponseFeedbackReceipt{inFlight_.contains(key) ? "busy" : "unknown", receipt.direction, std::nullopt};
}

void MacOSResponseFeedback::storeReceipt(const ResponseFeedbackReceipt& receipt, const std::string& key) {
  // A receipt that cannot be stored is not worth failing the submission for.
  known_.insert_or_assign(key, receipt);
  writes_.set(key, toJSON(receipt));
}

boost::asio::awaitable<std::optional<ResponseFeedbackReceipt>> MacOSResponseFeedback::storedReceipt(std::string key) {
  return onStrand([this, key = std::move(key)]() -> boost::asio::awaitable<std::optional<ResponseFeedbackReceipt>> {
    auto loading = loadReceipt(key);
    co_await std::move(loading);
    co_return readReceipt(key);
  });
}

boost::asio::awaitable<ResponseFeedbackReceipt> MacOSResponseFeedback::prepareSubmission(
    std::string key, ResponseFeedbackDirection direction) {
  return onStrand([this, key = std::move(key), direction]() -> boost::asio::awaitable<ResponseFeedbackReceipt> {
    auto loading = loadReceipt(key);
    co_await std::move(loading);
    if (auto stored = readReceipt(key); stored && (stored->status == "busy" || stored->status == "unknown")) {
      co_return *stored;
    }
    const ResponseFeedbackReceipt ready{"ready", direction, std::nullopt};
    storeReceipt(ready, key);
    co_return ready;
  });
}

boost::asio::awaitable<std::optional<foundation::Uuid>> MacOSResponseFeedback::beginSubmission(
    std::string key, ResponseFeedbackDirection direction) {
  return onStrand([this, key = std::move(key), direction]() -> boost::asio::awaitable<std::optional<foundation::Uuid>> {
    auto loading = loadReceipt(key);
    co_await std::move(loading);
    if (auto stored = readReceipt(key); stored && stored->status != "failed" && stored->status != "ready") {
      co_return std::nullopt;
    }
    const foundation::Uuid operation = foundation::Uuid::random();
    inFlight_.insert_or_assign(key, operation);
    storeReceipt({"pending", direction, std::nullopt}, key);
    co_return operation;
  });
}

boost::asio::awaitable<void> MacOSResponseFeedback::recordFailure(std::string key, foundation::Uuid operation,
                                                                  ResponseFeedbackDirection direction) {
  return onStrand([this, key = std::move(key), operation, direction]() -> boost::asio::awaitable<void> {
    const auto found = inFlight_.find(key);
    if (found == inFlight_.end() || found->second != operation) co_return;
    inFlight_.erase(found);
    storeReceipt({"failed", direction, std::nullopt}, key);
  });
}

boost::asio::awaitable<ResponseFeedbackReceipt> MacOSResponseFeedback::submit(ResponseFeedbackSubmission submission) {
  return onStrand([this, submission = std::move(submission)]() mutable -> boost::asio::awaitable<ResponseFeedbackReceipt> {
    return submitOnStrand(std::move(submission));
  });
}

ResponseFeedbackReceipt MacOSResponseFeedback::finish(const ResponseFeedbackSubmission& submission,
                                                      ResponseFeedbackReceipt receipt) {
  storeReceipt(receipt, submission.receiptKey);
  inFlight_.erase(submission.receiptKey);
  return receipt;
}

CorvaneHTTPRequest MacOSResponseFeedback::feedbackRequest(std::string_view path, std::string contentType,
                                                          std::string body,
                                                          const std::optional<std::string>& authorization) const {
  CorvaneHTTPRequest request;
  request.method = "POST";
  request.url = webBaseURL_ + std::string(path);
  request.headers = {{"Content-Type", std::move(contentType)},
                     {"Accept", "application/json"},
                     {"X-App-Name", "corvane_talvo_mac"}};
  if (authorization) request.headers.emplace_back("Authorization", *authorization);
  request.body = std::move(body);
  return request;
}

ResponseFeedbackReceipt MacOSResponseFeedback::uploadFailed(const ResponseFeedbackSubmission& submission,
                                                            const ReportableError& error, std::size_t attachmentIndex) {
  recordFeedbackFailure(error, "upload", submission.operation, sourceOf(submission),
                        {{"attachment_index", std::to_string(attachmentIndex)},
                         {"attachment_count", std::to_string(submission.images.size())},
                         {"endpoint", std::string(kImagePath)}});
  auto extra = submission.analyticsParameters;
  extra["failure_stage"] = "upload";
  extra["failure_category"] = telemetryFailureCategoryOfError(error);
  extra["failure_code"] = telemetryErrorIdentifier(error);
  extra["failure_message"] = error.debugDescription;
  logFeedbackStage(submission, "failed", std::move(extra));
  return finish(submission, {"failed", submission.direction, std::nullopt});
}

boost::asio::awaitable<ResponseFeedbackReceipt> MacOSResponseFeedback::submitOnStrand(
    ResponseFeedbackSubmission submission) {
  const auto current = inFlight_.find(submission.receiptKey);
  if (current == inFlight_.end() || current->second != submission.operation) {
    auto loading = loadReceipt(submission.receiptKey);
    co_await std::move(loading);
    co_return readReceipt(submission.receiptKey)
        .value_or(ResponseFeedbackReceipt{"unknown", submission.direction, std::nullopt});
  }
  const auto isCancelled = [](const boost::asio::cancellation_state& state) { return foundation::isCancelled(state); };
  if (isCancelled(co_await boost::asio::this_coro::cancellation_state)) {
    inFlight_.erase(submission.receiptKey);
    storeReceipt({"failed", submission.direction, std::nullopt}, submission.receiptKey);
    co_return ResponseFeedbackReceipt{"failed", submission.direction, std::nullopt};
  }
  logFeedbackStage(submission, "started", submission.analyticsParameters);

  std::vector<std::string> links;
  for (std::size_t index = 0; index < submission.images.size(); ++index) {
    if (isCancelled(co_await boost::asio::this_coro::cancellation_state)) {
      co_return uploadFailed(submission, taskCancelledError(), index + 1);
    }
    const ResponseFeedbackImage& image = submission.images[index];
    const std::string boundary = feedbackBoundary();
    auto uploading = session_->send(feedbackRequest(kImagePath, "multipart/form-data; boundary=" + boundary,
                                                    multipartImageBody(image, boundary), submission.authorization),
                                    kAnswerBodyLimit);
    auto answer = co_await std::move(uploading);
    if (!answer) co_return uploadFailed(submission, urlLoadingReportableError(answer.error()), index + 1);
    auto link = acceptedImageLink(*answer);
    if (!link) {
      co_return uploadFailed(submission, makeFeedbackResponseError(*answer, std::string(kUploadRejected)), index + 1);
    }
    links.push_back(std::move(*link));
  }

  std::string record = submission.recordBody;
  if (!links.empty()) {
    auto merged = recordWithFiles(record, links);
    if (!merged) {
      co_return uploadFailed(
          submission, urlLoadingReportableError(URLLoadingError{URLLoadingError::cannotParseResponse, "record body"}),
          submission.images.size());
    }
    record = std::move(*merged);
  }
  if (isCancelled(co_await boost::asio::this_coro::cancellation_state)) {
    co_return uploadFailed(submission, taskCancelledError(), submission.images.size());
  }

  auto posting = session_->send(feedbackRequest(kRecordPath, "application/json", std::move(record),
                                                submission.authorization),
                                kAnswerBodyLimit);
  auto answer = co_await std::move(posting);
  RecordOutcome outcome;
  if (!answer) {
    outcome.status = recordCertainlyNotSent(answer.error()) ? "failed" : "unknown";
    recordFeedbackFailure(urlLoadingReportableError(answer.error()), "submit", submission.operation,
                          sourceOf(submission), {{"endpoint", std::string(kRecordPath)}});
  } else {
    outcome = classifyRecordAnswer(*answer);
    if (outcome.status != "submitted") {
      const std::string message = "Feedback submission " + outcome.status +
                                  ": expected HTTP 2xx and numeric API code 0; received API code " +
                                  codeText(outcome.code) + ".";
      recordFeedbackFailure(makeFeedbackResponseError(*answer, message), "submit", submission.operation,
                            sourceOf(submission), {{"outcome", outcome.status}, {"endpoint", std::string(kRecordPath)}});
    }
  }

  ResponseFeedbackReceipt receipt = finish(submission, {outcome.status, submission.direction, outcome.feedbackId});
  auto extra = submission.analyticsParameters;
  if (outcome.status != "submitted") {
    extra["failure_stage"] = "submit";
    extra["failure_category"] = outcome.status == "unknown" ? "result_unknown" : "unknown";
  }
  logFeedbackStage(submission, outcome.status, std::move(extra));
  if (outcome.status == "submitted") {
    for (const auto& reason : submission.reasons) {
      logFeedbackStage(submission, "reason", submission.analyticsParameters, reason);
    }
  }
  co_return receipt;
}

}  // namespace wayfern
