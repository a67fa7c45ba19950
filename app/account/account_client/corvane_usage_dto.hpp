#pragma once
// The account service's usage record and its credit records.
#include <optional>
#include <string>

#include "app/shared_values/account/corvane_usage.hpp"
#include "foundation/json/json_coding.hpp"

namespace wayfern {

// "period" of length zero counts as absent; the six numbers default to 0 when missing or null.
struct CorvaneCreditDTO {
  CorvaneCredit credit;
  std::optional<bool> enabled;  // kept only for the daily fallback
};
foundation::Decoded<CorvaneCreditDTO> fromJSON(const foundation::Json& json, foundation::JsonTag<CorvaneCreditDTO>);

struct CorvaneUsageDTO {
  std::optional<std::string> userType;
  std::optional<std::string> userTypeDetail;
  bool showNewPlan = false;  // required
  std::optional<CorvaneCreditDTO> basicCredit;
  std::optional<CorvaneCreditDTO> advancedCredit;
  std::optional<CorvaneCreditDTO> newAdvancedCredit;
  std::optional<CorvaneCreditDTO> newAdvancedDailyFallbackCredit;
  std::optional<CorvaneCreditDTO> eliteCredit;

  // Drops every "enabled" but the daily fallback's, which is enabled only when it is true. Not validated.
  CorvaneUsage usage() const;
};
foundation::Decoded<CorvaneUsageDTO> fromJSON(const foundation::Json& json, foundation::JsonTag<CorvaneUsageDTO>);

}  // namespace wayfern
