#pragma once
// A number a page reported, in any of the JSON value's three forms, as a double; none when it is no number
// or not finite.
#include <cmath>
#include <optional>

#include "foundation/json/json.hpp"

namespace browser_provider {

inline std::optional<double> finiteJsonNumber(const foundation::Json* value) {
  if (value == nullptr) return std::nullopt;
  std::optional<double> number;
  if (const auto* real = value->ifNumber()) number = *real;
  if (const auto* integer = value->ifInteger()) number = static_cast<double>(*integer);
  if (const auto* whole = value->ifUnsignedInteger()) number = static_cast<double>(*whole);
  if (!number || !std::isfinite(*number)) return std::nullopt;
  return number;
}

}  // namespace browser_provider
