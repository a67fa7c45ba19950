#pragma once
// The checks every computer-use argument decoder shares: objects with a fixed set of keys, window
// numbers, integers and finite numbers, and the texts of element-id aliases.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json/json.hpp"

namespace wayfern {

// The keys of `object` outside `allowed`, sorted ascending (byte order, which is code point order).
std::vector<std::string> unknownFieldNames(const foundation::JsonObject& object,
                                           std::initializer_list<std::string_view> allowed);

// True when the object's keys are exactly `keys`.
bool hasExactKeys(const foundation::JsonObject& object, std::initializer_list<std::string_view> keys);

// A window number: a JSON integer from 1 to 4,294,967,295; a number with a fraction, a string or any
// other kind is refused.
std::optional<std::uint32_t> windowNumber(const foundation::Json* value);

// A JSON integer (the integer kind only; a number such as 3.0 read as a double is refused).
std::optional<std::int64_t> jsonInteger(const foundation::Json* value);

// A JSON integer as a double, or a finite JSON number.
std::optional<double> finiteJsonNumber(const foundation::Json* value);

// "e" followed by one or more numeric characters (any character with a numeric value), the first of
// which is not "0": the alias texts handed to programs in place of element ids ("e7", "e120").
bool isElementIDAlias(std::string_view text);

// The array of strings a rendering writes for a list of names, in the given order.
foundation::Json stringArrayJSON(const std::vector<std::string>& names);

}  // namespace wayfern
