#pragma once
// The account service's one exclusive operation; a second one is refused while it runs.
#include <string_view>

namespace wayfern {

enum class CorvaneAccountOperation { signingIn, refreshing, signingOut };

// The case name, e.g. "signingOut".
std::string_view caseName(CorvaneAccountOperation operation);

}  // namespace wayfern
