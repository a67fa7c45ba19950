#include "app/settings_window/account/settings_account_credit_section.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "app/settings_window/account/settings_locale_format.hpp"

namespace wayfern {
namespace {

using Kind = CorvaneDisplayedCredit::Kind;
// 2026-03-05 12:00 UTC: the same calendar day in every zone within eleven hours of UTC.
constexpr std::int64_t kMarchFifthNoon = 1772712000;

CorvaneMembership plan(std::string name) {
  CorvaneMembership membership;
  membership.planName = std::move(name);
  return membership;
}

CorvaneCredit credit(std::int64_t count, std::int64_t remaining, std::int64_t extraRemaining = 0,
                     std::int64_t resetTime = 0) {
  CorvaneCredit value;
  value.count = count;
  value.remaining = remaining;
  value.extraRemaining = extraRemaining;
  value.resetTimeUnixSeconds = resetTime;
  return value;
}

TEST(SettingsAccountCreditSectionTest, OnlyBasicAndAdvancedCreditsOfTheFourUnlimitedPlansAreUnlimited) {
  struct Row {
    const char* planName;
    Kind kind;
    bool unlimited;
  };
  const Row rows[] = {
      {"Plus", Kind::basic, true},          {"pocket", Kind::advanced, true},
      {"Unlimited", Kind::basic, true},     {"ultra", Kind::advanced, true},
      {"Plus", Kind::newAdvanced, false},   {"ultra", Kind::newAdvancedDailyFallback, false},
      {"Pro", Kind::basic, false},          {"free", Kind::advanced, false},
      {"PLUS", Kind::basic, false},         {"Plus Annual", Kind::basic, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.planName) + " " + std::to_string(static_cast<int>(row.kind)));
    EXPECT_EQ(isUnlimitedCredit(row.kind, plan(row.planName).planTier()), row.unlimited);
  }
}

TEST(SettingsAccountCreditSectionTest, EachKindHasItsTitleAndItsRows) {
  struct Row {
    const char* name;
    CorvaneDisplayedCredit credit;
    const char* planName;
    SettingsAccountCreditSection expected;
  };
  const SettingsCreditFraction someLeft{"1,234", "5,000"};
  const Row rows[] = {
      {"unlimited basic credits: no fraction, no bar, the extra credits and the reset date",
       {Kind::basic, credit(5000, 1234, 20, kMarchFifthNoon)}, "Plus",
       {"settings.account.basicCredits", SettingsAccountPlanCredits{true, std::nullopt, std::nullopt, "20"}, std::nullopt,
        "Mar 5, 2026"}},
      {"new advanced credits of the same plan are counted",
       {Kind::newAdvanced, credit(5000, 1234, 7)}, "Plus",
       {"settings.account.credits", SettingsAccountPlanCredits{false, someLeft, SettingsCreditProgress{1234, 5000}, "7"},
        std::nullopt, std::nullopt}},
      {"advanced credits of a counted plan",
       {Kind::advanced, credit(5000, 1234, 0, -5)}, "Pro",
       {"settings.account.advancedCredits",
        SettingsAccountPlanCredits{false, someLeft, SettingsCreditProgress{1234, 5000}, "0"}, std::nullopt, std::nullopt}},
      {"an empty allowance shows an empty bar of total one",
       {Kind::basic, credit(0, 0)}, "Basic",
       {"settings.account.basicCredits",
        SettingsAccountPlanCredits{false, SettingsCreditFraction{"0", "0"}, SettingsCreditProgress{0, 1}, "0"},
        std::nullopt, std::nullopt}},
      {"more remaining than the allowance fills the bar",
       {Kind::newAdvanced, credit(100, 250)}, "Max",
       {"settings.account.credits",
        SettingsAccountPlanCredits{false, SettingsCreditFraction{"250", "100"}, SettingsCreditProgress{100, 100}, "0"},
        std::nullopt, std::nullopt}},
      {"the daily fallback has one remaining row and no extra credits or bar",
       {Kind::newAdvancedDailyFallback, credit(300, 12, 99, kMarchFifthNoon)}, "Ultra",
       {"settings.account.dailyExtraCredits", std::nullopt, SettingsCreditFraction{"12", "300"}, "Mar 5, 2026"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(settingsAccountCreditSection(row.credit, plan(row.planName), "en_US", "UTC"), row.expected);
  }
}

TEST(SettingsAccountCreditSectionTest, DatesAreWrittenAsTheLocaleWritesThem) {
  struct Row {
    const char* locale;
    const char* mediumDate;
    const char* longDate;
  };
  const Row rows[] = {
      {"en_US", "Mar 5, 2026", "March 5, 2026"},
      {"de_DE", "05.03.2026", "5. März 2026"},
      {"ja_JP", "2026/03/05", "2026年3月5日"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.locale);
    EXPECT_EQ(localeDateText(kMarchFifthNoon, LocaleDateLength::medium, row.locale, "UTC"), row.mediumDate);
    EXPECT_EQ(localeDateText(kMarchFifthNoon, LocaleDateLength::long_, row.locale, "UTC"), row.longDate);
  }
  // The instant's calendar day is that of the zone: just before midnight UTC is already the next day in Tokyo.
  EXPECT_EQ(localeDateText(kMarchFifthNoon + 11 * 3600, LocaleDateLength::medium, "en_US", "Asia/Tokyo"), "Mar 6, 2026");
}

TEST(SettingsLocaleFormatTest, TheHostZoneIsTheOneTheEnvironmentNamesAndUTCWhenItNamesNone) {
  const char* before = std::getenv("TZ");
  const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
  struct Row {
    const char* tz;
    const char* expected;
  };
  for (const Row row : {Row{"Asia/Tokyo", "Asia/Tokyo"}, Row{"Europe/Berlin", "Europe/Berlin"}, Row{"UTC", "UTC"}}) {
    ::setenv("TZ", row.tz, 1);
    ::tzset();
    EXPECT_EQ(systemTimeZoneIdentifier(), row.expected) << row.tz;
  }
  if (saved) {
    ::setenv("TZ", saved->c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

}  // namespace
}  // namespace wayfern
