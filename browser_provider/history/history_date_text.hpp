#pragma once
// The internet date-time texts of the history search: what a program may give as "from" and "to", and
// how a visit's time is written back.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace browser_provider {

// Milliseconds since the Unix epoch of "YYYY-MM-DDThh:mm:ss", an optional fraction of 1 to 9 digits,
// and "Z" or "+hh:mm"/"-hh:mm". Nothing for any other text (a date alone, a missing zone, spaces).
std::optional<double> parseHistoryDateText(std::string_view text);

// The visits a text can show: years 0000 to 9999 in UTC, in milliseconds since the Unix epoch.
inline constexpr std::int64_t kHistoryEarliestMilliseconds = -62'167'219'200'000;
inline constexpr std::int64_t kHistoryLatestMilliseconds = 253'402'300'799'999;

// "YYYY-MM-DDThh:mm:ss.sssZ" of a time within the range above, the milliseconds cut toward the past.
std::string formatHistoryDateText(std::int64_t milliseconds);

}  // namespace browser_provider
