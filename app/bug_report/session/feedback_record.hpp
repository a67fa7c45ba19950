#pragma once
// What bug reports and ratings share on their way to the feedback service: the record's JSON (the
// contact address, the title, the kind, the details and the application and system it came from), and
// what they read of the account (the profile's e-mail address, the access token).
#include <boost/asio/awaitable.hpp>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "app/account/account_services/account_service/corvane_account_composition.hpp"
#include "app/feedback_telemetry/feedback/response_feedback_environment.hpp"
#include "app/feedback_telemetry/telemetry/reportable_error.hpp"
#include "foundation/json/json.hpp"

namespace wayfern {

struct FeedbackRecordText {
  std::string email;
  std::string title;
  std::string type;  // "Bug" or "Feature"
  std::string details;
};

// {"email", "language", "title", "data": {"type", "field": {"IssueTitle", "Details"}}, "meta": {...},
// "app_name", "app_version"}.
foundation::Json feedbackRecord(const ResponseFeedbackEnvironment& environment, const FeedbackRecordText& text);

// The signed-in account's profile e-mail; empty without a profile or without the account service.
boost::asio::awaitable<std::string> feedbackAccountEmail(CorvaneAccountAccess accounts);

// The account's current access token: none without the account service or without a signed-in
// account; the failure to get one as a reportable error.
boost::asio::awaitable<std::expected<std::optional<std::string>, ReportableError>> feedbackAccessToken(
    CorvaneAccountAccess accounts);

}  // namespace wayfern
