#pragma once
// The tool descriptions are constants of ours that always parse: a failure is a programming error.
#include <string_view>

#include "foundation/json/json.hpp"

namespace wayfern {

foundation::Json parsedToolDescription(std::string_view name, std::string_view text);

}  // namespace wayfern
