#include "app/account/account_client/corvane_membership.hpp"

#include <array>
#include <string_view>

namespace wayfern {
namespace {

using Tier = CorvanePlanTier::Case;

struct TierName {
  std::string_view capitalised;
  std::string_view lowerCase;
  Tier tier;
};

constexpr std::array<TierName, 13> kTierNames{{
    {"Free", "free", Tier::free},
    {"Basic", "basic", Tier::basic},
    {"Starter", "starter", Tier::starter},
    {"Professional", "professional", Tier::professional},
    {"Pocket", "pocket", Tier::pocket},
    {"Nano", "nano", Tier::nano},
    {"Unlimited", "unlimited", Tier::unlimited},
    {"Plus", "plus", Tier::plus},
    {"Ultra", "ultra", Tier::ultra},
    {"Pro", "pro", Tier::pro},
    {"Lite", "lite", Tier::lite},
    {"Max", "max", Tier::max},
    {"Team", "team", Tier::team},
}};

}  // namespace

CorvanePlanTier CorvaneMembership::planTier() const {
  for (const auto& name : kTierNames) {
    if (planName == name.capitalised || planName == name.lowerCase) return {name.tier, {}};
  }
  return {Tier::unrecognized, planName};
}

}  // namespace wayfern
