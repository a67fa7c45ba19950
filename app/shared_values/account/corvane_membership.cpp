#include "app/shared_values/account/corvane_membership.hpp"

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

using BillingPeriodCase = CorvaneBillingPeriod::Case;

struct PeriodName {
  std::string_view name;
  BillingPeriodCase period;
};

constexpr std::array<PeriodName, 9> kPeriodNames{{
    {"", BillingPeriodCase::none},
    {"none", BillingPeriodCase::none},
    {"once", BillingPeriodCase::once},
    {"month", BillingPeriodCase::monthly},
    {"monthly", BillingPeriodCase::monthly},
    {"month3", BillingPeriodCase::everyThreeMonths},
    {"month6", BillingPeriodCase::everySixMonths},
    {"year", BillingPeriodCase::yearly},
    {"yearly", BillingPeriodCase::yearly},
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
  return {BillingPeriodCase::unrecognized, interval};
}

std::expected<void, CorvaneAccountValidationFailure> CorvaneMembership::validated() const {
  using MembershipValidationFailure = CorvaneAccountValidationFailure;
  if (createdAtUnixSeconds < 0) return std::unexpected(MembershipValidationFailure::membershipCreationTimeInvalid());
  // Written so that not-a-number fails too.
  if (!(nextBillingTimeUnixSeconds >= 0.0)) return std::unexpected(MembershipValidationFailure::membershipBillingTimeInvalid());
  if (foundation::text::isBlank(planName)) return std::unexpected(MembershipValidationFailure::membershipPlanNameEmpty());
  return {};
}

}  // namespace wayfern
