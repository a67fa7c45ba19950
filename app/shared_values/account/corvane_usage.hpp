#pragma once
// The account's usage record with its credits, as the account service reports it.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "app/shared_values/account/corvane_account_validation_failure.hpp"
#include "app/shared_values/account/corvane_plan_tier.hpp"

namespace wayfern {

struct CorvaneCredit {
  std::optional<std::string> period;  // "total", "daily", "monthly" or "yearly" once validated
  std::int64_t resetTimeUnixSeconds = 0;
  std::int64_t count = 0;
  std::int64_t used = 0;
  std::int64_t remaining = 0;
  std::int64_t extraTotal = 0;
  std::int64_t extraRemaining = 0;

  // Checks the credit as the `kind` credit of a usage record, in order: the period is one of the four
  // words when present; the reset time, count and extra total are not negative; used, remaining and
  // extra remaining are not negative; remaining + extra remaining and count + extra total fit 64 bits.
  // `used` is not compared with `count`.
  std::expected<void, CorvaneAccountValidationFailure> validated(CorvaneCreditKind kind) const;

  friend bool operator==(const CorvaneCredit&, const CorvaneCredit&) = default;
};

struct CorvaneFallbackCredit {
  bool enabled = false;
  CorvaneCredit credit;
  friend bool operator==(const CorvaneFallbackCredit&, const CorvaneFallbackCredit&) = default;
};

struct CorvaneUsage {
  std::optional<std::string> userType;        // uninterpreted
  std::optional<std::string> userTypeDetail;  // uninterpreted
  bool showNewPlan = false;
  std::optional<CorvaneCredit> basicCredit;
  std::optional<CorvaneCredit> advancedCredit;
  std::optional<CorvaneCredit> newAdvancedCredit;
  std::optional<CorvaneFallbackCredit> newAdvancedDailyFallbackCredit;
  std::optional<CorvaneCredit> eliteCredit;

  // Validates the present credits in order basic, advanced, new advanced, the daily fallback's credit
  // (enabled or not), elite; the first failure decides.
  std::expected<void, CorvaneAccountValidationFailure> validated() const;

  friend bool operator==(const CorvaneUsage&, const CorvaneUsage&) = default;
};

// One credit as the account screens list it. There is no elite kind: elite credits are never shown.
struct CorvaneDisplayedCredit {
  enum class Kind { basic, advanced, newAdvanced, newAdvancedDailyFallback };
  Kind kind = Kind::basic;
  CorvaneCredit credit;
  friend bool operator==(const CorvaneDisplayedCredit&, const CorvaneDisplayedCredit&) = default;
};

// The credits to show under `tier`: for free and the new plans the new advanced credit, then the
// daily fallback when it is enabled; for every other tier the basic, then the advanced credit. Absent
// credits are skipped.
std::vector<CorvaneDisplayedCredit> displayedCredits(const CorvaneUsage& usage, const CorvanePlanTier& tier);

}  // namespace wayfern
