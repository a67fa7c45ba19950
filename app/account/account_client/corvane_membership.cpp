#include "app/account/account_client/corvane_membership.hpp"

#include <array>
#include <string_view>

#include "foundation/text/utf8.hpp"
#include "foundation/text/white_space.hpp"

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

using Period = CorvaneBillingPeriod::Case;

struct PeriodName {
  std::string_view name;
  Period period;
};

constexpr std::array<PeriodName, 9> kPeriodNames{{
    {"", Period::none},
    {"none", Period::none},
    {"once", Period::once},
    {"month", Period::monthly},
    {"monthly", Period::monthly},
    {"month3", Period::everyThreeMonths},
    {"month6", Period::everySixMonths},
    {"year", Period::yearly},
    {"yearly", Period::yearly},
}};

}  // namespace

CorvanePlanTier CorvaneMembership::planTier() const {
  for (const auto& name : kTierNames) {
    if (planName == name.capitalised || planName == name.lowerCase) return {name.tier, {}};
  }
  return {Tier::unrecognized, planName};
}

CorvaneBillingPeriod CorvaneMembership::parseBillingPeriod() const {
  const std::string reading = foundation::text::lowercased(foundation::text::trimmedWhiteSpace(interval));
  for (const auto& name : kPeriodNames) {
    if (reading == name.name) return {name.period, {}};
  }
  return {Period::unrecognized, interval};
}

std::expected<void, CorvaneAccountValidationFailure> CorvaneMembership::validated() const {
  using Failure = CorvaneAccountValidationFailure;
  if (createdAtUnixSeconds < 0) return std::unexpected(Failure::membershipCreationTimeInvalid());
  // Written so that not-a-number fails too.
  if (!(nextBillingTimeUnixSeconds >= 0.0)) return std::unexpected(Failure::membershipBillingTimeInvalid());
  if (foundation::text::isBlank(planName)) return std::unexpected(Failure::membershipPlanNameEmpty());
  return {};
}

}  // namespace wayfern
