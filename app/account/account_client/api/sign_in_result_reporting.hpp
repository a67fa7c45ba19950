#pragma once
// Every finished sign-in and every failed account refresh leaves one line in the system log and one
// "account_sign_in_result" analytics event, with a short stage and code naming where it ended. The
// texts carry no token, nonce or account data.
#include <string_view>
#include <utility>

#include "app/shared_values/account/corvane_authentication_failure.hpp"
#include "foundation/text/case_name.hpp"
#include "platform/system_log.hpp"

namespace wayfern {

// The code of a failed account refresh; its text is the case name.
FOUNDATION_NAMED_ENUM(AccountRefreshSignInFailureCode,
  accessToken,
  client,
  invalid,
  detailsUnavailable,
  credential,
  other,
  operationInProgress
);

inline std::string_view rawValue(AccountRefreshSignInFailureCode code) { return foundation::caseName(code); }

// The (stage, code) of a failed native sign-in, looking through `diagnosed` to the failure inside:
// ("callback", "nonceMismatch"), ("browser", "urlInvalid"), ...
std::pair<std::string_view, std::string_view> signInResultStageAndCode(const CorvaneAuthenticationFailure& failure);

// The log lines go to `log`; the events through the process's analytics pipeline.
void reportAuthenticationSignInFailure(const CorvaneAuthenticationFailure& failure,
                                       platform::SystemLog& log = platform::SystemLog::process());
void reportAccountRefreshSignInFailure(AccountRefreshSignInFailureCode code,
                                       platform::SystemLog& log = platform::SystemLog::process());
void reportSignInSuccess(platform::SystemLog& log = platform::SystemLog::process());

}  // namespace wayfern
