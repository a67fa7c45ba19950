#pragma once
// Numbers in DevTools and page answers: any of the three JSON number kinds, read as a double.
#include <optional>

#include "foundation/json/json.hpp"

namespace browser_provider {

// The value of a signed, unsigned or floating-point JSON number when it is finite; nothing otherwise.
std::optional<double> finiteJSONNumber(const foundation::Json* value);

}  // namespace browser_provider
