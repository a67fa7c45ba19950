#include "app/agent_tools/web_research/records/web_research_clock.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

const auto kNewYear2025 = std::chrono::sys_days(std::chrono::year(2025) / 1 / 1);

TEST(WebResearchClock, FormatsInTheOffsetAndInUTC) {
  const auto stamp = WebResearchClock::timestampText("+05:30", kNewYear2025);
  EXPECT_EQ(stamp, (WebResearchClock::Timestamp{"+05:30", "2025-01-01 05:30:00", "2025-01-01 00:00:00 UTC"}));
  EXPECT_EQ(WebResearchClock::timestampText("-14:00", kNewYear2025)->localText, "2024-12-31 10:00:00");
  EXPECT_EQ(WebResearchClock::timestampText("-00:00", kNewYear2025)->localText,
            WebResearchClock::timestampText("+00:00", kNewYear2025)->localText);
  EXPECT_TRUE(WebResearchClock::timestampText("+14:00", kNewYear2025 + std::chrono::milliseconds(999)).has_value());
}

TEST(WebResearchClock, RefusesMalformedOffsets) {
  for (const char* offset : {"+14:30", "+15:00", "+05:60", "05:30", "+5:30", "+05-30", "+05:30 ", "UTC", "",
                             "+\xD9\xA0" "5:30"}) {
    EXPECT_EQ(WebResearchClock::timestampText(offset, kNewYear2025).error(),
              WebResearchClock::Failure::invalidUTCOffset)
        << offset;
  }
}

}  // namespace
}  // namespace wayfern
