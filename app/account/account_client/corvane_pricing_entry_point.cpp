#include "app/account/account_client/corvane_pricing_entry_point.hpp"

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

namespace wayfern {

std::string_view triggerTag(CorvanePricingEntryPoint entryPoint) {
  using Entry = CorvanePricingEntryPoint;
  switch (entryPoint) {
    case Entry::settingsUpgradePlan: return "talvo_mac_settings_upgrade_plan";
    case Entry::settingsBuyCredits: return "talvo_mac_settings_buy_credits";
    case Entry::composerCreditsUpgradePlan: return "talvo_mac_composer_credits_upgrade_plan";
    case Entry::composerCreditsBuyCredits: return "talvo_mac_composer_credits_buy_credits";
    case Entry::composerCreditsViewPlans: return "talvo_mac_composer_credits_view_plans";
    case Entry::composerFeatureViewPlans: return "talvo_mac_composer_feature_view_plans";
    case Entry::composerModelViewPlans: return "talvo_mac_composer_model_view_plans";
  }
  return {};
}

std::string_view packageKind(CorvanePricingEntryPoint entryPoint) {
  using Entry = CorvanePricingEntryPoint;
  switch (entryPoint) {
    case Entry::settingsUpgradePlan:
    case Entry::composerCreditsUpgradePlan: return "upgrade_plan";
    case Entry::settingsBuyCredits:
    case Entry::composerCreditsBuyCredits: return "buy_credits";
    case Entry::composerCreditsViewPlans:
    case Entry::composerFeatureViewPlans:
    case Entry::composerModelViewPlans: return "view_plans";
  }
  return {};
}

std::string corvanePricingPageURL(std::string_view pricingURL, CorvanePricingEntryPoint entryPoint) {
  const auto parsed = boost::urls::parse_uri_reference(pricingURL);
  if (!parsed) return std::string(pricingURL);
  boost::urls::url url(*parsed);
  url.params().append({"trigger", triggerTag(entryPoint)});
  if (packageKind(entryPoint) == "buy_credits") url.params().append({"package", "1"});
  return std::string(url.buffer());
}

}  // namespace wayfern
