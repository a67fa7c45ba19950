#pragma once
// ISO 8601 internet date-and-time with fractional seconds: "2026-12-17T09:30:05.250+05:30", with "Z"
// for a zero offset.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace wayfern {

// `instant`, cut to the millisecond, written as local time at `offset` from UTC followed by the offset.
std::string formatInternetDateTime(std::chrono::system_clock::time_point instant, std::chrono::minutes offset);

// The instant the text names. Strict: four-digit year, two-digit fields, a fraction of 1 to 9
// digits, then "Z" or a "+hh:mm"/"-hh:mm" offset; nothing else, not even white space.
std::optional<std::chrono::system_clock::time_point> parseInternetDateTime(std::string_view text);

}  // namespace wayfern
