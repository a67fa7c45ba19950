#include "app/agent_tools/web_research/rendering/declared_date_parser.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using std::chrono::system_clock;

constexpr system_clock::time_point at(int year, unsigned month, unsigned day, std::chrono::seconds time = 0s) {
  return system_clock::time_point(std::chrono::sys_days(std::chrono::year(year) / month / day) + time);
}

TEST(DeclaredDateParser, ReadsTheFixedFormsWhole) {
  const auto instant = at(2025, 1, 31, 8h + 15min);
  const std::vector<std::pair<std::string, std::optional<system_clock::time_point>>> cases = {
      // Internet date and time, with and without a fraction, in UTC or at an offset.
      {"2025-01-31T08:15:00Z", instant},
      {"2025-01-31T10:15:00+02:00", instant},
      {"2025-01-31T03:15:00-05:00", instant},
      {"2025-01-31T08:15:00.250Z", instant + 250ms},
      {"2025-01-31T08:15:00.123456789Z", instant + 123456789ns},
      {"2025-01-31T08:15:00.5+00:00", instant + 500ms},
      // A calendar date is midnight UTC.
      {"2025-01-31", at(2025, 1, 31)},
      // HTTP-style dates with the zones of the table.
      {"Fri, 31 Jan 2025 08:15:00 GMT", instant},
      {"Fri, 31 Jan 2025 08:15:00 UTC", instant},
      {"Fri, 31 Jan 2025 08:15:00 UT", instant},
      {"Fri, 31 Jan 2025 03:15:00 EST", instant},
      {"Fri, 31 Jan 2025 04:15:00 EDT", instant},
      {"Fri, 31 Jan 2025 00:15:00 PST", instant},
      {"Fri, 31 Jan 2025 01:15:00 PDT", instant},
      {"Fri, 31 Jan 2025 02:15:00 CST", instant},
      {"Fri, 31 Jan 2025 01:15:00 MST", instant},
      {"Fri, 31 Jan 2025 10:15:00 GMT+2", instant},
      {"Fri, 31 Jan 2025 02:45:00 GMT-05:30", instant},
      {"fri, 31 JAN 2025 08:15:00 GMT", instant},
      {"Fri, 5 Jan 2025 08:15:00 GMT", at(2025, 1, 5, 8h + 15min)},
      // Not read: other forms, impossible dates, trailing text, zones outside the table.
      {"2025-02-30", std::nullopt},
      {"2025-2-03", std::nullopt},
      {"2025-01-31T08:15:00", std::nullopt},
      {"2025-01-31T08:15Z", std::nullopt},
      {"2025-01-31T24:00:00Z", std::nullopt},
      {"2025-01-31T08:15:60Z", std::nullopt},
      {"2025-01-31T08:15:00.Z", std::nullopt},
      {"2025-01-31T08:15:00+0200", std::nullopt},
      {"2025-01-31 08:15:00Z", std::nullopt},
      {"2025-01-31 ", std::nullopt},
      {"Fri, 31 Jan 2025 08:15:00 CET", std::nullopt},
      {"Fri, 31 Jan 2025 08:15:00", std::nullopt},
      {"Fri, 31 Foo 2025 08:15:00 GMT", std::nullopt},
      {"Fri 31 Jan 2025 08:15:00 GMT", std::nullopt},
      {"Fri, 30 Feb 2025 08:15:00 GMT", std::nullopt},
      {"Fri, 31 Jan 2025 08:15:00 GMT+", std::nullopt},
      {"January 31, 2025", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(DeclaredDateParser::parse(text), expected) << text;
}

}  // namespace
}  // namespace wayfern
