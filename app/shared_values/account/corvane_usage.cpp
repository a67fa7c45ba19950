#include "app/shared_values/account/corvane_usage.hpp"

#include <array>
#include <string_view>

namespace wayfern {
namespace {

using UsageValidationFailure = CorvaneAccountValidationFailure;

constexpr std::array<std::string_view, 4> kCreditPeriods{"total", "daily", "monthly", "yearly"};

bool sumOverflows(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  return __builtin_add_overflow(a, b, &sum);
}

}  // namespace

std::expected<void, CorvaneAccountValidationFailure> CorvaneCredit::validated(CorvaneCreditKind kind) const {
  if (period && std::find(kCreditPeriods.begin(), kCreditPeriods.end(), *period) == kCreditPeriods.end()) {
    return std::unexpected(UsageValidationFailure::creditPeriodInvalid(kind));
  }
  if (resetTimeUnixSeconds < 0) return std::unexpected(UsageValidationFailure::creditResetTimeInvalid(kind));
  if (count < 0 || extraTotal < 0) return std::unexpected(UsageValidationFailure::creditCountInvalid(kind));
  if (used < 0 || remaining < 0 || extraRemaining < 0) return std::unexpected(UsageValidationFailure::creditUsageInvalid(kind));
  if (sumOverflows(remaining, extraRemaining) || sumOverflows(count, extraTotal)) {
    return std::unexpected(UsageValidationFailure::creditUsageInvalid(kind));
  }
  return {};
}

std::expected<void, CorvaneAccountValidationFailure> CorvaneUsage::validated() const {
  const std::array<std::pair<const CorvaneCredit*, CorvaneCreditKind>, 5> credits{{
      {basicCredit ? &*basicCredit : nullptr, CorvaneCreditKind::basic},
      {advancedCredit ? &*advancedCredit : nullptr, CorvaneCreditKind::advanced},
      {newAdvancedCredit ? &*newAdvancedCredit : nullptr, CorvaneCreditKind::newAdvanced},
      {newAdvancedDailyFallbackCredit ? &newAdvancedDailyFallbackCredit->credit : nullptr,
       CorvaneCreditKind::newAdvancedDailyFallback},
      {eliteCredit ? &*eliteCredit : nullptr, CorvaneCreditKind::elite},
  }};
  for (const auto& [credit, kind] : credits) {
    if (credit == nullptr) continue;
    if (auto checked = credit->validated(kind); !checked) return checked;
  }
  return {};
}

std::vector<CorvaneDisplayedCredit> displayedCredits(const CorvaneUsage& usage, const CorvanePlanTier& tier) {
  using DisplayedKind = CorvaneDisplayedCredit::Kind;
  std::vector<CorvaneDisplayedCredit> shown;
  if (tier.showsNewPlanCredits()) {
    if (usage.newAdvancedCredit) shown.push_back({DisplayedKind::newAdvanced, *usage.newAdvancedCredit});
    if (usage.newAdvancedDailyFallbackCredit && usage.newAdvancedDailyFallbackCredit->enabled) {
      shown.push_back({DisplayedKind::newAdvancedDailyFallback, usage.newAdvancedDailyFallbackCredit->credit});
    }
  } else {
    if (usage.basicCredit) shown.push_back({DisplayedKind::basic, *usage.basicCredit});
    if (usage.advancedCredit) shown.push_back({DisplayedKind::advanced, *usage.advancedCredit});
  }
  return shown;
}

}  // namespace wayfern
