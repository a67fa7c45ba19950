#include "app/settings_window/vodidud/vodidud_usage_presentation.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace wayfern {
namespace {

// 2026-12-20 14:30:00 UTC.
constexpr double kUsageResetInstant = 1797777000;

TEST(VodiDUDUsagePresentationTest, TheShareLeftStaysWithinTheBarAndFollowsTheLocale) {
  const struct {
    std::optional<double> used;
    const char* locale;
    std::optional<double> remaining;
    std::optional<std::string> text;
  } cases[] = {
      {57.6, "en_US", 42.4, "42%"},
      {130, "en_US", 0, "0%"},
      {-20, "en_US", 100, "100%"},
      {0, "en_US", 100, "100%"},
      {57.6, "de_DE", 42.4, "42\u00a0%"},
      {57.6, "fr_FR", 42.4, "42\u00a0%"},
      {std::numeric_limits<double>::quiet_NaN(), "en_US", std::nullopt, std::nullopt},
      {std::numeric_limits<double>::infinity(), "en_US", std::nullopt, std::nullopt},
      {std::nullopt, "en_US", std::nullopt, std::nullopt},
  };
  for (const auto& [used, locale, remaining, text] : cases) {
    const auto shown = vodidudUsageWindow({used, 300, kUsageResetInstant}, {locale, "UTC"});
    const std::string label = std::string(locale) + " " + (used ? std::to_string(*used) : "absent");
    ASSERT_EQ(shown.remaining.has_value(), remaining.has_value()) << label;
    if (remaining) {
      EXPECT_NEAR(*shown.remaining, *remaining, 1e-9) << label;
    }
    EXPECT_EQ(shown.remainingText, text) << label;
    // The reset line stays whatever the share.
    EXPECT_TRUE(shown.resetsAtText.has_value()) << label;
  }
}

TEST(VodiDUDUsagePresentationTest, TheResetIsADateAndTimeInThePagesLocaleAndZone) {
  EXPECT_EQ(vodidudUsageWindow({10, std::nullopt, kUsageResetInstant}, {"en_US", "UTC"}).resetsAtText,
            "Dec 20, 2026, 2:30\u202fPM");
  EXPECT_EQ(vodidudUsageWindow({10, std::nullopt, kUsageResetInstant}, {"de_DE", "Europe/Berlin"}).resetsAtText,
            "20.12.2026, 15:30");
  EXPECT_FALSE(vodidudUsageWindow({10, std::nullopt, std::nullopt}, {"en_US", "UTC"}).resetsAtText.has_value());
}

TEST(VodiDUDUsagePresentationTest, EachLimitShowsWhatItHasInListOrder) {
  const std::vector<VodiDUDRateLimit> limits{
      {"a", std::nullopt, VodiDUDRateLimit::Window{25, 300, std::nullopt}, VodiDUDRateLimit::Window{50, 10080, std::nullopt}},
      {"b", "Only a name", std::nullopt, std::nullopt},
  };
  const auto blocks = vodidudUsageBlocks(limits, {"en_US", "UTC"});
  ASSERT_EQ(blocks.size(), 2U);
  EXPECT_FALSE(blocks[0].name.has_value());
  EXPECT_EQ(blocks[0].primary->remainingText, "75%");
  EXPECT_EQ(blocks[0].secondary->remainingText, "50%");
  EXPECT_EQ(blocks[1], (VodiDUDUsageBlockPresentation{"Only a name", std::nullopt, std::nullopt}));
}

}  // namespace
}  // namespace wayfern
