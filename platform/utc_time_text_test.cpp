#include "platform/utc_time_text.hpp"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(UtcTimeText, WritesTheFormatInUtcWithOrWithoutMilliseconds) {
  using namespace std::chrono;
  const system_clock::time_point time = sys_days{2025y / January / 2} + 3h + 4min + 5s + 678ms;
  EXPECT_EQ(utcTimeText(time, "%Y-%m-%dT%H:%M:%S", UtcTimePrecision::seconds), "2025-01-02T03:04:05Z");
  EXPECT_EQ(utcTimeText(time, "%Y-%m-%dT%H:%M:%S", UtcTimePrecision::milliseconds), "2025-01-02T03:04:05.678Z");
  EXPECT_EQ(utcTimeText(time, "%Y%m%dT%H%M%S", UtcTimePrecision::milliseconds), "20250102T030405.678Z");
  // Before 1970 the second still rounds down, so the milliseconds stay between 0 and 999.
  EXPECT_EQ(utcTimeText(system_clock::time_point(-1ms), "%Y-%m-%dT%H:%M:%S", UtcTimePrecision::milliseconds),
            "1969-12-31T23:59:59.999Z");
}

}  // namespace
}  // namespace platform
