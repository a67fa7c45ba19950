#pragma once
// DeclaredDateParser: reads the dates sources declare about themselves (page metadata, HTTP
// Last-Modified) as instants, for the recency filter of searches. The forms are fixed and read
// strictly, the whole text or nothing, in this order:
//   1. internet date and time with a fraction of a second: 2025-01-31T08:15:00.250Z, ...+02:00
//   2. internet date and time: 2025-01-31T08:15:00Z, 2025-01-31T08:15:00-05:00
//   3. a calendar date, read as midnight UTC: 2025-01-31
//   4. an HTTP-style date: Fri, 31 Jan 2025 08:15:00 GMT, with one of the zones of the fixed table
//      (GMT, UTC, UT, the US zones EST EDT CST CDT MST MDT PST PDT) or GMT followed by a sign, one or
//      two digits of hours and optionally ":" and two digits of minutes (GMT+2, GMT-05:30).
// Day and month names are English abbreviations in any letter case; the day name is not checked
// against the date. Dates that do not exist (2025-02-30) and times past 23:59:59 are not read.
#include <chrono>
#include <optional>
#include <string_view>

namespace wayfern {

struct DeclaredDateParser {
  static std::optional<std::chrono::system_clock::time_point> parse(std::string_view text);
};

}  // namespace wayfern
