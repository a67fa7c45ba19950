#pragma once
// The account service's one exclusive operation; a second one is refused while it runs.
#include <string_view>

#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(CorvaneAccountOperation, signingIn, refreshing, signingOut);

// The case name, e.g. "signingOut".
std::string_view caseName(CorvaneAccountOperation operation);

}  // namespace wayfern
