#pragma once
// Whether a plan tier may use boosters, as the conversation page receives it ("accountBoosterEligibility").
#include <string_view>

#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(CorvaneBoosterEligibility, eligible, free, legacy, unknown);

// "eligible", "free", "legacy" or "unknown".
inline std::string_view rawValue(CorvaneBoosterEligibility eligibility) { return foundation::caseName(eligibility); }

}  // namespace wayfern
