#include "app/shared_values/account/corvane_membership.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>

namespace wayfern {
namespace {

using Tier = CorvanePlanTier::Case;

TEST(CorvaneMembership, PlanTierComparesTheCapitalisedAndLowerCaseNamesExactly) {
  struct Case {
    std::string planName;
    CorvanePlanTier expected;
  };
  const Case cases[] = {
      {"Free", {Tier::free, {}}},
      {"free", {Tier::free, {}}},
      {"Pro", {Tier::pro, {}}},
      {"pro", {Tier::pro, {}}},
      {"Professional", {Tier::professional, {}}},
      {"team", {Tier::team, {}}},
      {"PRO", {Tier::unrecognized, "PRO"}},
      {"Pro ", {Tier::unrecognized, "Pro "}},
      {"Enterprise", {Tier::unrecognized, "Enterprise"}},
      {"", {Tier::unrecognized, ""}},
  };
  for (const auto& c : cases) {
    CorvaneMembership membership;
    membership.planName = c.planName;
    EXPECT_EQ(membership.planTier(), c.expected) << c.planName;
  }
}

TEST(CorvaneMembership, BoosterEligibilityFollowsThePlanGeneration) {
  using Eligibility = CorvaneBoosterEligibility;
  const std::pair<Tier, Eligibility> rows[] = {
      {Tier::free, Eligibility::free},         {Tier::basic, Eligibility::legacy},
      {Tier::starter, Eligibility::legacy},    {Tier::professional, Eligibility::legacy},
      {Tier::pocket, Eligibility::legacy},     {Tier::unlimited, Eligibility::legacy},
      {Tier::plus, Eligibility::legacy},       {Tier::ultra, Eligibility::legacy},
      {Tier::nano, Eligibility::eligible},     {Tier::pro, Eligibility::eligible},
      {Tier::lite, Eligibility::eligible},     {Tier::max, Eligibility::eligible},
      {Tier::team, Eligibility::eligible},     {Tier::unrecognized, Eligibility::unknown},
  };
  for (const auto& [tier, eligibility] : rows) {
    EXPECT_EQ((CorvanePlanTier{tier, {}}.boosterEligibility()), eligibility) << static_cast<int>(tier);
  }
  EXPECT_EQ(rawValue(CorvaneBoosterEligibility::eligible), "eligible");
}

TEST(CorvaneMembership, ValidationReportsTheFirstFailingRuleInOrder) {
  using MembershipFailure = CorvaneAccountValidationFailure;
  const CorvaneMembership valid{1, "month", 0.0, 3, "paid", "card", "Pro", false, "active"};
  struct Case {
    const char* name;
    std::function<void(CorvaneMembership&)> change;
    std::optional<MembershipFailure> expected;
  };
  const Case cases[] = {
      {"valid with billing time 0", [](auto&) {}, std::nullopt},
      {"creation time before plan name", [](auto& m) { m.createdAtUnixSeconds = -1; m.planName = ""; },
       MembershipFailure::membershipCreationTimeInvalid()},
      {"negative billing time", [](auto& m) { m.nextBillingTimeUnixSeconds = -0.5; },
       MembershipFailure::membershipBillingTimeInvalid()},
      {"billing time not a number", [](auto& m) { m.nextBillingTimeUnixSeconds = std::nan(""); },
       MembershipFailure::membershipBillingTimeInvalid()},
      {"infinite billing time passes",
       [](auto& m) { m.nextBillingTimeUnixSeconds = std::numeric_limits<double>::infinity(); }, std::nullopt},
      {"blank plan name", [](auto& m) { m.planName = " \n"; }, MembershipFailure::membershipPlanNameEmpty()},
      {"empty fields besides the plan pass", [](auto& m) { m.interval = ""; m.payStatus = ""; }, std::nullopt},
  };
  for (const auto& c : cases) {
    CorvaneMembership membership = valid;
    c.change(membership);
    const auto checked = membership.validated();
    if (c.expected) {
      ASSERT_FALSE(checked.has_value()) << c.name;
      EXPECT_EQ(checked.error(), *c.expected) << c.name;
    } else {
      EXPECT_TRUE(checked.has_value()) << c.name;
    }
  }
}

TEST(CorvaneMembership, BillingPeriodReadsTheTrimmedLowerCaseInterval) {
  using Period = CorvaneBillingPeriod::Case;
  const std::pair<std::string, CorvaneBillingPeriod> rows[] = {
      {"", {Period::none, {}}},
      {"none", {Period::none, {}}},
      {"once", {Period::once, {}}},
      {" Monthly\n", {Period::monthly, {}}},
      {"month", {Period::monthly, {}}},
      {"MONTH3", {Period::everyThreeMonths, {}}},
      {"month6", {Period::everySixMonths, {}}},
      {"year", {Period::yearly, {}}},
      {"Yearly", {Period::yearly, {}}},
      {" Weekly ", {Period::unrecognized, " Weekly "}},
  };
  for (const auto& [interval, expected] : rows) {
    CorvaneMembership membership;
    membership.interval = interval;
    EXPECT_EQ(membership.parseBillingPeriod(), expected) << interval;
  }
}

}  // namespace
}  // namespace wayfern
