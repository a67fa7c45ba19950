// Thread titles and timestamps: the title rules, and the time phrases against ICU under a pinned locale
// ("en") and zone (UTC).
#include <gtest/gtest.h>

#include "app/conversation/history_list/home_thread_display_title.hpp"
#include "app/conversation/history_list/home_thread_timestamp_text.hpp"
#include "app/shared_values/testing/model_test_values.hpp"

namespace wayfern {
namespace {

using namespace std::chrono;

ConversationHistorySummary summaryTitled(std::optional<std::string> name, std::string preview) {
  return {testing::thread("t"), ConversationHistoryTargetApplicationResolution::unidentified(), std::move(name),
          std::move(preview), sys_seconds{}, ConversationHistoryThreadStatus::idle()};
}

TEST(HomeThreadDisplayTitleTest, NameThenFirstLineWithTextThenUntitled) {
  struct Case {
    std::optional<std::string> name;
    std::string preview;
    std::string title;
  };
  for (const auto& [name, preview, title] : {
           Case{"Plan", "first", "Plan"},
           Case{"   ", "first", "   "},  // a name of spaces is the name
           Case{"", "\n\nA\nB", "A"},
           Case{std::nullopt, "\n  Indented line \nB", "  Indented line "},  // the line as written
           Case{std::nullopt, "\r\n\r\nA\r\nB", "A"},
           Case{std::nullopt, "\xE2\x80\xA8 \xC2\x85Second\xE2\x80\xA9Third", "Second"},
           Case{std::nullopt, "\n\r\n\x0B\x0C", "Untitled conversation"},
           Case{std::nullopt, "", "Untitled conversation"},
       }) {
    EXPECT_EQ(displayTitle(summaryTitled(name, preview)), title) << "preview: " << preview;
  }
  EXPECT_EQ(displayTitle(summaryTitled(std::nullopt, ""), WayfernLanguage::arabic), "محادثة بلا عنوان");
}

TEST(HomeThreadTimestampTextTest, ThresholdsAndCalendarDaysInThePinnedLocale) {
  const HomeThreadTimestampLocale english{WayfernLanguage::english, "en", "UTC"};
  const sys_seconds noon = sys_days{2026y / March / 10} + 12h;
  struct Case {
    sys_seconds timestamp;
    sys_seconds now;
    std::string text;
  };
  for (const auto& [timestamp, now, text] : {
           Case{noon, noon, "Just now"},
           Case{noon - 59s, noon, "Just now"},
           Case{noon - 60s, noon, "1 minute ago"},
           Case{noon - 3599s, noon, "59 minutes ago"},
           Case{noon - 3600s, noon, "11:00\u202fAM"},
           Case{noon + 5s, noon, "12:00\u202fPM"},  // clock skew: the time of day
           Case{sys_days{2026y / March / 9} + 22h, sys_days{2026y / March / 10} + 10min, "Mar 9, 10:00\u202fPM"},
           Case{sys_days{2025y / December / 31} + 23h, sys_days{2026y / January / 1} + 2h, "Dec 31, 2025, 11:00\u202fPM"},
       }) {
    EXPECT_EQ(homeThreadTimestampText(timestamp, now, english), text);
  }
  EXPECT_EQ(homeThreadTimestampText(noon - 600s, noon, {WayfernLanguage::german, "de", "UTC"}), "vor 10 Minuten");
}

}  // namespace
}  // namespace wayfern
