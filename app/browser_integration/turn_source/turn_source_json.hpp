#pragma once
// The one JSON text form of the turn-source socket: compact, keys sorted, "/" escaped. Budgets measure
// what the frame writer writes.
#include <cstddef>
#include <optional>
#include <string>

#include "foundation/json/json.hpp"

namespace wayfern {

// None for a value that cannot be written (a number that is not finite).
std::optional<std::string> turnSourceJsonText(const foundation::Json& value);
std::optional<std::size_t> turnSourceJsonBytes(const foundation::Json& value);

}  // namespace wayfern
