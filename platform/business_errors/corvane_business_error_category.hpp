#pragma once
// The categories into which the maker's services sort their business error codes. A category's
// stable code text is its case name.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(CorvaneBusinessErrorCategory,
  authenticationRequired,
  credentialInvalid,
  newPlanRequired,
  upgradeRequired,
  usageLimited,
  providerAccess,
  busy,
  invalidRequest,
  inputLimit,
  cancelled,
  contentPolicy,
  modelUnavailable,
  regionUnavailable,
  updateRequired,
  payment,
  permission,
  notFound,
  conflict,
  serviceFailure
);

inline constexpr std::array<CorvaneBusinessErrorCategory, 19> kAllCorvaneBusinessErrorCategories{
    CorvaneBusinessErrorCategory::authenticationRequired, CorvaneBusinessErrorCategory::credentialInvalid,
    CorvaneBusinessErrorCategory::newPlanRequired,        CorvaneBusinessErrorCategory::upgradeRequired,
    CorvaneBusinessErrorCategory::usageLimited,           CorvaneBusinessErrorCategory::providerAccess,
    CorvaneBusinessErrorCategory::busy,                   CorvaneBusinessErrorCategory::invalidRequest,
    CorvaneBusinessErrorCategory::inputLimit,             CorvaneBusinessErrorCategory::cancelled,
    CorvaneBusinessErrorCategory::contentPolicy,          CorvaneBusinessErrorCategory::modelUnavailable,
    CorvaneBusinessErrorCategory::regionUnavailable,      CorvaneBusinessErrorCategory::updateRequired,
    CorvaneBusinessErrorCategory::payment,                CorvaneBusinessErrorCategory::permission,
    CorvaneBusinessErrorCategory::notFound,               CorvaneBusinessErrorCategory::conflict,
    CorvaneBusinessErrorCategory::serviceFailure,
};

// The case name, letter for letter ("credentialInvalid").
std::string_view rawValue(CorvaneBusinessErrorCategory category);
// Exact, case-sensitive match of a case name; any other text gives nothing.
std::optional<CorvaneBusinessErrorCategory> corvaneBusinessErrorCategoryFromRawValue(std::string_view text);

// Every known business code with its one category. Built once, on first use; read-only afterwards.
const std::unordered_map<std::int64_t, CorvaneBusinessErrorCategory>& corvaneKnownBusinessCodeCategories();
// The category of a known business code; nothing for a code the known-code table lacks, which
// callers treat as unclassified.
std::optional<CorvaneBusinessErrorCategory> corvaneBusinessErrorCategoryFromBusinessCode(std::int64_t businessCode);

}  // namespace wayfern
