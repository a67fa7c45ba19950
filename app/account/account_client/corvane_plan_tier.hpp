#pragma once
// The tier a membership's plan name names; a name of no tier is `unrecognized` and keeps the name.
#include <string>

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

  friend bool operator==(const CorvanePlanTier&, const CorvanePlanTier&) = default;
};

}  // namespace wayfern
