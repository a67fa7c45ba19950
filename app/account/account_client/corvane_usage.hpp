#pragma once
// The account's usage record with its credits, as the account service reports it.
#include <cstdint>
#include <optional>
#include <string>

namespace wayfern {

struct CorvaneCredit {
  std::optional<std::string> period;  // "total", "daily", "monthly" or "yearly" once validated
  std::int64_t resetTimeUnixSeconds = 0;
  std::int64_t count = 0;
  std::int64_t used = 0;
  std::int64_t remaining = 0;
  std::int64_t extraTotal = 0;
  std::int64_t extraRemaining = 0;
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
  friend bool operator==(const CorvaneUsage&, const CorvaneUsage&) = default;
};

}  // namespace wayfern
