#include "app/account/account_client/corvane_membership.hpp"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace wayfern
