#include "app/account/account_client/corvane_pricing_entry_point.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

TEST(CorvanePricingEntryPoint, PageURLAppendsTheTriggerThenThePackageForBuyingCredits) {
  EXPECT_EQ(corvanePricingPageURL("https://example.test/pricing", CorvanePricingEntryPoint::settingsBuyCredits),
            "https://example.test/pricing?trigger=talvo_mac_settings_buy_credits&package=1");
  EXPECT_EQ(corvanePricingPageURL("https://example.test/pricing", CorvanePricingEntryPoint::composerModelViewPlans),
            "https://example.test/pricing?trigger=talvo_mac_composer_model_view_plans");
  EXPECT_EQ(corvanePricingPageURL("https://example.test/pricing?ref=app",
                                  CorvanePricingEntryPoint::composerCreditsUpgradePlan),
            "https://example.test/pricing?ref=app&trigger=talvo_mac_composer_credits_upgrade_plan");
}

TEST(CorvanePricingEntryPoint, EachEntryPointHasItsTagAndPackageKind) {
  using Entry = CorvanePricingEntryPoint;
  const std::tuple<Entry, std::string_view, std::string_view> rows[] = {
      {Entry::settingsUpgradePlan, "talvo_mac_settings_upgrade_plan", "upgrade_plan"},
      {Entry::composerCreditsBuyCredits, "talvo_mac_composer_credits_buy_credits", "buy_credits"},
      {Entry::composerCreditsViewPlans, "talvo_mac_composer_credits_view_plans", "view_plans"},
      {Entry::composerFeatureViewPlans, "talvo_mac_composer_feature_view_plans", "view_plans"},
  };
  for (const auto& [entry, tag, kind] : rows) {
    EXPECT_EQ(triggerTag(entry), tag);
    EXPECT_EQ(packageKind(entry), kind);
  }
}

}  // namespace
}  // namespace wayfern
