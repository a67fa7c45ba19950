#include "app/agent_runtime/infrastructure/turn_input/internet_date_time.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wayfern {
namespace {

using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::sys_days;
using std::chrono::system_clock;
using namespace std::chrono_literals;

const system_clock::time_point kInstant = sys_days{2026y / 12 / 17} + 0h + 41min + 42s + 123ms;

TEST(InternetDateTimeTest, WritesLocalTimeAtTheOffsetWithMilliseconds) {
  struct Case {
    system_clock::time_point instant;
    minutes offset;
    std::string text;
  };
  const std::vector<Case> cases{
      {kInstant, 0min, "2026-12-17T00:41:42.123Z"},
      {kInstant, 5h + 30min, "2026-12-17T06:11:42.123+05:30"},
      {kInstant, -(3h + 30min), "2026-12-16T21:11:42.123-03:30"},
      {kInstant, -45min, "2026-12-16T23:56:42.123-00:45"},
      {kInstant + 999us, 0min, "2026-12-17T00:41:42.123Z"},  // cut, not rounded
      {sys_days{1970y / 1 / 1} - 1ms, 0min, "1969-12-31T23:59:59.999Z"},
      {sys_days{2028y / 2 / 29} + 23h + 59min + 59s, 1h, "2028-03-01T00:59:59.000+01:00"},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(formatInternetDateTime(testCase.instant, testCase.offset), testCase.text);
    EXPECT_EQ(parseInternetDateTime(testCase.text), std::chrono::floor<milliseconds>(testCase.instant))
        << testCase.text;
  }
}

TEST(InternetDateTimeTest, ReadsFractionsOfOneToNineDigits) {
  EXPECT_EQ(parseInternetDateTime("2026-12-17T00:41:42.1Z"), sys_days{2026y / 12 / 17} + 41min + 42s + 100ms);
  EXPECT_EQ(parseInternetDateTime("2026-12-17T00:41:42.123456789+00:00"),
            sys_days{2026y / 12 / 17} + 41min + 42s + 123456789ns);
  EXPECT_EQ(parseInternetDateTime("2262-04-11T00:00:00.999999999Z"), sys_days{2262y / 4 / 11} + 999999999ns);
  EXPECT_EQ(parseInternetDateTime("1678-01-01T00:00:00.000+01:00"), sys_days{1678y / 1 / 1} - 1h);
}

TEST(InternetDateTimeTest, RefusesEveryOtherForm) {
  for (std::string_view text : {"",
                                "2026-12-17T00:41:42Z",
                                "2026-12-17T00:41:42.Z",
                                "2026-12-17T00:41:42.1234567890Z",
                                "2026-12-17 00:41:42.123Z",
                                "2026-12-17t00:41:42.123Z",
                                "2026-12-17T00:41:42.123z",
                                "2026-12-17T00:41:42.123",
                                "2026-12-17T00:41:42.123+0530",
                                "2026-12-17T00:41:42.123+05",
                                "2026-12-17T00:41:42.123+24:00",
                                "2026-12-17T00:41:42.123+05:60",
                                "2026-12-17T00:41:42.123Z ",
                                " 2026-12-17T00:41:42.123Z",
                                "2026-02-29T00:41:42.123Z",
                                "2026-13-01T00:41:42.123Z",
                                "2026-00-01T00:41:42.123Z",
                                "2026-12-00T00:41:42.123Z",
                                "2026-12-17T24:00:00.000Z",
                                "2026-12-17T00:60:00.000Z",
                                "2026-12-17T00:00:60.000Z",
                                "26-12-17T00:41:42.123Z",
                                "2026-1-17T00:41:42.123Z",
                                "+2026-12-17T00:41:42.123Z",
                                "2026-12-17T00:41:42.123ZZ",
                                // Beyond what the clock can hold.
                                "9999-12-31T23:59:59.999Z",
                                "0000-01-01T00:00:00.000Z",
                                "2262-04-12T00:00:00.000Z",
                                "yesterday"}) {
    EXPECT_EQ(parseInternetDateTime(text), std::nullopt) << text;
  }
}

}  // namespace
}  // namespace wayfern
