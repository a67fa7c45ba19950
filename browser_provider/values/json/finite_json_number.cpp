#include "browser_provider/values/json/finite_json_number.hpp"

#include <cmath>

namespace browser_provider {

std::optional<double> finiteJSONNumber(const foundation::Json* value) {
  if (value == nullptr) return std::nullopt;
  if (const auto* integer = value->ifInteger()) return static_cast<double>(*integer);
  if (const auto* unsignedInteger = value->ifUnsignedInteger()) return static_cast<double>(*unsignedInteger);
  if (const auto* number = value->ifNumber(); number != nullptr && std::isfinite(*number)) return *number;
  return std::nullopt;
}

}  // namespace browser_provider
