#include "app/shared_values/account/corvane_plan_tier.hpp"

namespace wayfern {

CorvaneBoosterEligibility CorvanePlanTier::boosterEligibility() const {
  switch (kind) {
    case Case::free: return CorvaneBoosterEligibility::free;
    case Case::basic:
    case Case::starter:
    case Case::professional:
    case Case::pocket:
    case Case::unlimited:
    case Case::plus:
    case Case::ultra: return CorvaneBoosterEligibility::legacy;
    case Case::nano:
    case Case::pro:
    case Case::lite:
    case Case::max:
    case Case::team: return CorvaneBoosterEligibility::eligible;
    case Case::unrecognized: return CorvaneBoosterEligibility::unknown;
  }
  return CorvaneBoosterEligibility::unknown;
}

bool CorvanePlanTier::showsNewPlanCredits() const {
  const CorvaneBoosterEligibility eligibility = boosterEligibility();
  return eligibility == CorvaneBoosterEligibility::free || eligibility == CorvaneBoosterEligibility::eligible;
}

}  // namespace wayfern
