#pragma once
// The tier a membership's plan name names; a name of no tier is `unrecognized` and keeps the name.
#include <string>

#include "app/shared_values/account/corvane_booster_eligibility.hpp"

namespace wayfern {

struct CorvanePlanTier {
  enum class Case {
    free,
    basic,
    starter,
    professional,
    pocket,
    nano,
    unlimited,
    plus,
    ultra,
    pro,
    lite,
    max,
    team,
    unrecognized
  };

  Case kind = Case::unrecognized;
  std::string unrecognizedPlanName;  // only for `unrecognized`

  // `free` for free; `legacy` for the plans before the new generation; `eligible` for nano, pro,
  // lite, max and team; `unknown` for an unrecognized plan.
  CorvaneBoosterEligibility boosterEligibility() const;
  // Whether the credits of the new plans are the ones to show (free and the eligible tiers).
  bool showsNewPlanCredits() const;

  friend bool operator==(const CorvanePlanTier&, const CorvanePlanTier&) = default;
};

}  // namespace wayfern
