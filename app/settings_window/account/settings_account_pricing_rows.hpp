#pragma once
// Which pricing rows the account page offers for a plan: the upgrade-plan row of the membership card
// and the buy-credits row of the usage card. The credit purchase class of a tier is its booster
// eligibility ("free", "legacy", "eligible", "unknown"); credits can be bought only when it is eligible.
#include "app/shared_values/account/corvane_plan_tier.hpp"

namespace wayfern {

// Every recognised tier but max and team, which have no plan above them.
bool showsUpgradePlanRow(const CorvanePlanTier& tier);
// Nano, pro, lite, max and team.
bool showsBuyCreditsRow(const CorvanePlanTier& tier);

}  // namespace wayfern
