#pragma once
// Which of the maker's service environments a build talks to.
#include <optional>
#include <string_view>

#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(CorvaneServiceEnvironment, development, production);

// "development" or "production".
std::string_view rawValue(CorvaneServiceEnvironment environment);
// Exact, case-sensitive match of the raw value; any other text gives nothing.
std::optional<CorvaneServiceEnvironment> corvaneServiceEnvironmentFromRawValue(std::string_view text);

}  // namespace wayfern
