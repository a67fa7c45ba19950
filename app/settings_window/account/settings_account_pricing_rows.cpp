#include "app/settings_window/account/settings_account_pricing_rows.hpp"

namespace wayfern {

bool showsUpgradePlanRow(const CorvanePlanTier& tier) {
  using Case = CorvanePlanTier::Case;
  return tier.kind != Case::max && tier.kind != Case::team && tier.kind != Case::unrecognized;
}

bool showsBuyCreditsRow(const CorvanePlanTier& tier) {
  return tier.boosterEligibility() == CorvaneBoosterEligibility::eligible;
}

}  // namespace wayfern
