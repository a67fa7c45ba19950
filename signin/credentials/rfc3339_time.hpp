#pragma once
// The RFC 3339 text of the stored record's refresh time: written in UTC with "Z" and a fraction of 3, 6
// or 9 digits only when there is one; read with any offset.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace vaded_login {

using UtcTime = std::chrono::sys_time<std::chrono::nanoseconds>;

std::string rfc3339_text(UtcTime time);
// Nothing for malformed text, and for a time outside what UtcTime holds (about 1677-09-21 to 2262-04-11).
std::optional<UtcTime> parse_rfc3339(std::string_view text);
// Now, to the nanosecond the system clock gives.
UtcTime utc_now();

}  // namespace vaded_login
