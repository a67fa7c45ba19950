#include "app/computer_use/request_model/computer_bounds.hpp"

#include <cmath>
#include <cstdint>

namespace wayfern {

foundation::Json coordinateJSONValue(double value) {
  if (value == 0) return foundation::Json(std::int64_t{0});  // negative zero included
  // -2^63 is exact as a double; 2^63 is the first value past the range.
  constexpr double kLowest = -9223372036854775808.0;
  constexpr double kPastHighest = 9223372036854775808.0;
  if (std::isfinite(value) && std::trunc(value) == value && value >= kLowest && value < kPastHighest) {
    return foundation::Json(static_cast<std::int64_t>(value));
  }
  return foundation::Json(value);
}

foundation::Json boundsJSONValue(double x, double y, double width, double height) {
  // In name order, each after the last: many elements carry bounds, and no insertion then searches.
  foundation::JsonObject bounds;
  bounds.emplace_hint(bounds.end(), "height", coordinateJSONValue(height));
  bounds.emplace_hint(bounds.end(), "width", coordinateJSONValue(width));
  bounds.emplace_hint(bounds.end(), "x", coordinateJSONValue(x));
  bounds.emplace_hint(bounds.end(), "y", coordinateJSONValue(y));
  return foundation::Json(std::move(bounds));
}

foundation::Json boundsJSONValue(const ComputerWindowLocalBounds& bounds) {
  return boundsJSONValue(bounds.x, bounds.y, bounds.width, bounds.height);
}

foundation::Json boundsJSONValue(const ComputerQuartzGlobalBounds& bounds) {
  return boundsJSONValue(bounds.x, bounds.y, bounds.width, bounds.height);
}

}  // namespace wayfern
