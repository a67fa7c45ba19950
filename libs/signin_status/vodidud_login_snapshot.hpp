#pragma once
// One status line of the VodiDUD sign-in program: "authorizing" (a login's progress, with the page to
// open), or one of the terminal states "connected", "notConnected" and "failed" (with its code).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json/json_record.hpp"
#include "libs/signin_status/vodidud_rate_limit.hpp"

namespace wayfern {

struct VodiDUDLoginSnapshot {
  std::string state;
  std::optional<std::string> accountID;
  std::optional<std::string> email;
  std::optional<std::string> plan;
  std::optional<double> expiresAt;  // seconds since 1970-01-01 UTC
  std::optional<std::vector<VodiDUDRateLimit>> rateLimits;
  std::optional<std::string> code;
  std::optional<std::string> authorizationURL;
  friend bool operator==(const VodiDUDLoginSnapshot&, const VodiDUDLoginSnapshot&) = default;
};
FOUNDATION_JSON_RECORD(VodiDUDLoginSnapshot, state, accountID, email, plan, expiresAt, rateLimits, code, authorizationURL)


// One line of the program's output, without its line feed; nothing when it is not a status line.
std::optional<VodiDUDLoginSnapshot> readVodiDUDLoginSnapshot(std::string_view line);

}  // namespace wayfern
