#pragma once
// The program's output lines: one compact JSON object per line, keys in ascending byte order, told apart
// by "state". The application's driver reads them.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "foundation/json/json.hpp"
#include "foundation/text/case_name.hpp"

namespace corvane_talvo_vodidud_login {

// The value set of "code" in the failed record; the names are the codes.
FOUNDATION_NAMED_ENUM(FailureCode, invalidArguments, invalidHome, homeUnavailable, unknownOperation, credentialDeleteFailed,
                      loginStartFailed, loginFailed, loginTimedOut, notConnected, refreshFailed, outputFailed,
                      credentialReadFailed, credentialInvalid, workspaceRouteUnsupported, accountIdentityMissing,
                      usageEncodingFailed)

struct Authorizing {
  std::string authorization_url;
};
struct Connected {
  std::string account_id;
  std::optional<std::string> email;
  std::optional<std::int64_t> expires_at;  // seconds since 1970-01-01 UTC
  std::optional<std::string> plan;
  std::optional<foundation::JsonArray> rate_limits;  // usage only, left out otherwise
};
struct NotConnected {};
struct Failed {
  FailureCode code;
};

using StatusRecord = std::variant<Authorizing, Connected, NotConnected, Failed>;

foundation::Json toJSON(const StatusRecord& record);
// The record's line, with its line feed.
std::string status_line(const StatusRecord& record);

}  // namespace corvane_talvo_vodidud_login
