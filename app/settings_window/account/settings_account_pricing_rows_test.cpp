#include "app/settings_window/account/settings_account_pricing_rows.hpp"

#include <gtest/gtest.h>

#include "app/shared_values/account/corvane_membership.hpp"

namespace wayfern {
namespace {

TEST(SettingsAccountPricingRowsTest, EachPlanOffersItsUpgradeAndCreditRows) {
  struct Row {
    const char* planName;
    bool upgrade;
    bool buyCredits;
  };
  const Row rows[] = {
      {"free", true, false},  {"Basic", true, false}, {"starter", true, false}, {"Professional", true, false},
      {"pocket", true, false}, {"Unlimited", true, false}, {"plus", true, false}, {"Ultra", true, false},
      {"nano", true, true},   {"Pro", true, true},    {"lite", true, true},     {"max", false, true},
      {"Team", false, true},  {"Enterprise", false, false}, {"PRO", false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.planName);
    CorvaneMembership membership;
    membership.planName = row.planName;
    EXPECT_EQ(showsUpgradePlanRow(membership.planTier()), row.upgrade);
    EXPECT_EQ(showsBuyCreditsRow(membership.planTier()), row.buyCredits);
  }
}

}  // namespace
}  // namespace wayfern
