#include "app/computer_use/request_model/computer_argument_checks.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/text/utf8.hpp"

namespace wayfern {

std::vector<std::string> unknownFieldNames(const foundation::JsonObject& object,
                                           std::initializer_list<std::string_view> allowed) {
  std::vector<std::string> unknown;
  // The object's map is already in byte order, so the list comes out sorted.
  for (const auto& [key, value] : object) {
    if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) unknown.push_back(key);
  }
  return unknown;
}

bool hasExactKeys(const foundation::JsonObject& object, std::initializer_list<std::string_view> keys) {
  if (object.size() != keys.size()) return false;
  return std::all_of(keys.begin(), keys.end(), [&](std::string_view key) { return object.contains(key); });
}

std::optional<std::uint32_t> windowNumber(const foundation::Json* value) {
  const auto integer = jsonInteger(value);
  if (!integer || *integer < 1 || *integer > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(*integer);
}

std::optional<std::int64_t> jsonInteger(const foundation::Json* value) {
  if (value == nullptr) return std::nullopt;
  if (const auto* integer = value->ifInteger()) return *integer;
  return std::nullopt;
}

std::optional<double> finiteJsonNumber(const foundation::Json* value) {
  if (value == nullptr) return std::nullopt;
  if (const auto* integer = value->ifInteger()) return static_cast<double>(*integer);
  if (const auto* large = value->ifUnsignedInteger()) return static_cast<double>(*large);
  if (const auto* number = value->ifNumber(); number != nullptr && std::isfinite(*number)) return *number;
  return std::nullopt;
}

bool isElementIDAlias(std::string_view text) {
  if (text.size() < 2 || text.front() != 'e' || text[1] == '0') return false;
  for (std::size_t position = 1; position < text.size();) {
    const auto decoded = foundation::text::decodeScalar(text, position);
    if (!decoded.wellFormed || !foundation::text::isNumeric(decoded.scalar)) return false;
    position += decoded.length;
  }
  return true;
}

foundation::Json stringArrayJSON(const std::vector<std::string>& names) {
  foundation::JsonArray array;
  array.reserve(names.size());
  for (const auto& name : names) array.emplace_back(name);
  return foundation::Json(std::move(array));
}

}  // namespace wayfern
