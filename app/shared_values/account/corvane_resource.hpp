#pragma once
// The account service operation a client failure or report concerns.
#include <optional>
#include <string_view>

#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(CorvaneResource, user, membership, usage, refresh, signOut);

// The case name ("signOut").
std::string_view rawValue(CorvaneResource resource);
// Exact, case-sensitive match of a case name; any other text gives nothing.
std::optional<CorvaneResource> corvaneResourceFromRawValue(std::string_view text);

}  // namespace wayfern
