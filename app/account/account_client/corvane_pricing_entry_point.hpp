#pragma once
// Where the pricing page is opened from: each entry point names itself to the page with a trigger tag
// and asks for a package kind.
#include <string>
#include <string_view>

#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(CorvanePricingEntryPoint,
  settingsUpgradePlan,
  settingsBuyCredits,
  composerCreditsUpgradePlan,
  composerCreditsBuyCredits,
  composerCreditsViewPlans,
  composerFeatureViewPlans,
  composerModelViewPlans
);

// "talvo_mac_settings_upgrade_plan", ...
std::string_view triggerTag(CorvanePricingEntryPoint entryPoint);
// "upgrade_plan", "buy_credits" or "view_plans".
std::string_view packageKind(CorvanePricingEntryPoint entryPoint);

// `pricingURL` with "trigger" = the trigger tag appended to its query, then "package" = "1" for the
// "buy_credits" kind. A pricing URL that does not parse is returned unchanged.
std::string corvanePricingPageURL(std::string_view pricingURL, CorvanePricingEntryPoint entryPoint);

}  // namespace wayfern
