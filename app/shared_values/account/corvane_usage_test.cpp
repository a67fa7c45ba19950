#include "app/shared_values/account/corvane_usage.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "app/shared_values/account/corvane_account_snapshot.hpp"

namespace wayfern {
namespace {

using UsageFailure = CorvaneAccountValidationFailure;
using CreditKind = CorvaneCreditKind;
using UsageTier = CorvanePlanTier::Case;
using ShownKind = CorvaneDisplayedCredit::Kind;

constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();

TEST(CorvaneCredit, ValidationReportsTheFirstFailingRuleWithItsKind) {
  struct Case {
    const char* name;
    std::function<void(CorvaneCredit&)> change;
    std::optional<UsageFailure> expected;
  };
  const Case cases[] = {
      {"all zero without period", [](auto&) {}, std::nullopt},
      {"each period word", [](auto& c) { c.period = "yearly"; }, std::nullopt},
      {"capitalised period", [](auto& c) { c.period = "Daily"; }, UsageFailure::creditPeriodInvalid(CreditKind::advanced)},
      {"period before negative numbers", [](auto& c) { c.period = "weekly"; c.count = -1; },
       UsageFailure::creditPeriodInvalid(CreditKind::advanced)},
      {"negative reset time", [](auto& c) { c.resetTimeUnixSeconds = -1; }, UsageFailure::creditResetTimeInvalid(CreditKind::advanced)},
      {"negative count", [](auto& c) { c.count = -1; }, UsageFailure::creditCountInvalid(CreditKind::advanced)},
      {"negative extra total", [](auto& c) { c.extraTotal = -1; }, UsageFailure::creditCountInvalid(CreditKind::advanced)},
      {"negative used", [](auto& c) { c.used = -1; }, UsageFailure::creditUsageInvalid(CreditKind::advanced)},
      {"negative extra remaining", [](auto& c) { c.extraRemaining = -1; }, UsageFailure::creditUsageInvalid(CreditKind::advanced)},
      {"remaining sum overflows", [](auto& c) { c.remaining = kLargest; c.extraRemaining = 1; },
       UsageFailure::creditUsageInvalid(CreditKind::advanced)},
      {"granted sum overflows", [](auto& c) { c.count = kLargest; c.extraTotal = kLargest; },
       UsageFailure::creditUsageInvalid(CreditKind::advanced)},
      {"used above count passes", [](auto& c) { c.used = 10; c.count = 5; }, std::nullopt},
  };
  for (const auto& c : cases) {
    CorvaneCredit credit;
    c.change(credit);
    const auto checked = credit.validated(CreditKind::advanced);
    if (c.expected) {
      ASSERT_FALSE(checked.has_value()) << c.name;
      EXPECT_EQ(checked.error(), *c.expected) << c.name;
    } else {
      EXPECT_TRUE(checked.has_value()) << c.name;
    }
  }
}

TEST(CorvaneUsage, ValidationTakesTheCreditsInOrderIncludingADisabledFallback) {
  CorvaneCredit badReset;
  badReset.resetTimeUnixSeconds = -1;
  CorvaneCredit badPeriod;
  badPeriod.period = "weekly";

  CorvaneUsage usage;
  usage.basicCredit = badReset;
  usage.eliteCredit = badPeriod;
  EXPECT_EQ(usage.validated().error(), UsageFailure::creditResetTimeInvalid(CreditKind::basic));

  CorvaneUsage fallbackOnly;
  fallbackOnly.newAdvancedDailyFallbackCredit = CorvaneFallbackCredit{false, badPeriod};
  EXPECT_EQ(fallbackOnly.validated().error(), UsageFailure::creditPeriodInvalid(CreditKind::newAdvancedDailyFallback));

  EXPECT_TRUE(CorvaneUsage{}.validated().has_value());
}

TEST(CorvaneUsage, DisplayedCreditsFollowThePlanGeneration) {
  CorvaneCredit basic;
  basic.count = 1;
  CorvaneCredit advanced;
  advanced.count = 2;
  CorvaneCredit newAdvanced;
  newAdvanced.count = 3;
  CorvaneCredit fallback;
  fallback.count = 4;

  CorvaneUsage everything{std::nullopt, std::nullopt, true, basic, advanced, newAdvanced,
                          CorvaneFallbackCredit{true, fallback}, CorvaneCredit{}};
  EXPECT_EQ(displayedCredits(everything, {UsageTier::basic, {}}),
            (std::vector<CorvaneDisplayedCredit>{{ShownKind::basic, basic}, {ShownKind::advanced, advanced}}));
  EXPECT_EQ(displayedCredits(everything, {UsageTier::unrecognized, "Gold"}),
            (std::vector<CorvaneDisplayedCredit>{{ShownKind::basic, basic}, {ShownKind::advanced, advanced}}));
  EXPECT_EQ(displayedCredits(everything, {UsageTier::free, {}}),
            (std::vector<CorvaneDisplayedCredit>{{ShownKind::newAdvanced, newAdvanced},
                                                 {ShownKind::newAdvancedDailyFallback, fallback}}));

  CorvaneUsage fallbackAlone;
  fallbackAlone.newAdvancedDailyFallbackCredit = CorvaneFallbackCredit{true, fallback};
  EXPECT_EQ(displayedCredits(fallbackAlone, {UsageTier::nano, {}}),
            (std::vector<CorvaneDisplayedCredit>{{ShownKind::newAdvancedDailyFallback, fallback}}));
  fallbackAlone.newAdvancedDailyFallbackCredit->enabled = false;
  EXPECT_TRUE(displayedCredits(fallbackAlone, {UsageTier::nano, {}}).empty());
}

TEST(CorvaneAccountSnapshot, ValidationChecksUserThenMembershipThenUsage) {
  CorvaneAccountSnapshot snapshot{{"u", "", "", "", "", ""}, {0, "", 0.0, 0, "", "", "Pro", false, ""}, {}};
  EXPECT_TRUE(snapshot.validated().has_value());
  snapshot.usage.basicCredit = CorvaneCredit{};
  snapshot.usage.basicCredit->used = -1;
  EXPECT_EQ(snapshot.validated().error(), UsageFailure::creditUsageInvalid(CreditKind::basic));
  snapshot.membership.planName = "";
  EXPECT_EQ(snapshot.validated().error(), UsageFailure::membershipPlanNameEmpty());
  snapshot.user.id = "";
  EXPECT_EQ(snapshot.validated().error(), UsageFailure::userIDEmpty());
}

}  // namespace
}  // namespace wayfern
