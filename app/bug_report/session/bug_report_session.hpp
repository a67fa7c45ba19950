#pragma once
// BugReportSession: the native side of one bug-report form. The form (our own page) asks it to
// prepare (may a report be sent, which e-mail address and which draft to start with), to submit (check
// what the person entered, compose the report, hand it to the feedback client with the account's access
// token) and for the status of the last submission. The submission state lives in the feedback client's
// receipt under the session's key; the session keeps only whether its last submission was accepted.
// Main thread: `handle` suspends while the account service and the feedback client work on theirs.
#include <boost/asio/awaitable.hpp>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/account/account_services/account_service/corvane_account_composition.hpp"
#include "app/feedback_telemetry/feedback/failure_feedback_draft.hpp"
#include "app/feedback_telemetry/feedback/response_feedback_environment.hpp"
#include "foundation/json/json.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

class MacOSResponseFeedback;

struct BugReportSessionSetup {
  std::string source;  // "settings" or "conversation": shown in the report, the telemetry surface
  std::optional<std::string> threadID;
  CorvaneAccountAccess accounts;
  ResponseFeedbackEnvironment environment;  // captured when the session is made
  std::optional<FailureFeedbackDraft> draft;
  std::string key;  // the receipt key of the session's submissions
};

class BugReportSession : public std::enable_shared_from_this<BugReportSession> {
 public:
  // Why a submitted form was refused, in the order the checks run.
  FOUNDATION_NAMED_NESTED_ENUM(Invalid, missingFields, email, details, images, reasons, imageEncoding);

  static constexpr std::size_t kMaximumDetailsCharacters = 128'000;
  static constexpr std::size_t kMaximumImages = 3;
  static constexpr std::size_t kMaximumReasons = 7;

  // The issue categories a report may name, in order.
  static const std::vector<std::string_view>& issueCategories();
  // A receipt key of its own for a new form of `source`.
  static std::string freshReceiptKey(std::string_view source);

  BugReportSession(BugReportSessionSetup setup, std::shared_ptr<MacOSResponseFeedback> feedback);

  // The page's request by its "operation": "prepare" answers status, email, initialDetails and
  // initialCategory; "submit" and every other text answer the status; a request without a text
  // operation answers {"status": "failed"}.
  boost::asio::awaitable<foundation::JsonObject> handle(foundation::JsonObject request);

  // True when the last submission was accepted by the service.
  bool submitted() const { return submitted_; }
  const std::string& key() const { return setup_.key; }
  const std::string& source() const { return setup_.source; }

 private:
  struct Report;
  boost::asio::awaitable<foundation::JsonObject> prepare();
  boost::asio::awaitable<foundation::JsonObject> submit(foundation::JsonObject request);
  boost::asio::awaitable<foundation::JsonObject> status();
  static std::expected<Report, Invalid> validated(const foundation::JsonObject& request);
  std::string reportText(const Report& report) const;
  foundation::Json requestBody(const Report& report) const;

  BugReportSessionSetup setup_;
  std::shared_ptr<MacOSResponseFeedback> feedback_;
  bool submitted_ = false;
};

}  // namespace wayfern
