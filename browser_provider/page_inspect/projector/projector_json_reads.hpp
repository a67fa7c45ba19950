#pragma once
// The small reads of untrusted DevTools JSON the projector's steps share.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json/json.hpp"

namespace browser_provider::page_inspect {

// The object of a value that is a non-empty object, else nullptr.
inline const foundation::JsonObject* nonEmptyObject(const foundation::Json* value) {
  const auto* object = value != nullptr ? value->ifObject() : nullptr;
  return object != nullptr && !object->empty() ? object : nullptr;
}

// A signed or unsigned integer as a signed 64-bit value; a floating-point number is no integer here.
inline std::optional<std::int64_t> integerMember(const foundation::Json* value) {
  if (value == nullptr) return std::nullopt;
  if (const auto* signedValue = value->ifInteger()) return *signedValue;
  if (const auto* unsignedValue = value->ifUnsignedInteger()) {
    if (*unsignedValue <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(*unsignedValue);
  }
  return std::nullopt;
}

// The string table entry a value names by index, or nullptr when it names none.
inline const std::string* stringAtIndex(const foundation::Json* index, const std::vector<std::string>& strings) {
  const auto value = integerMember(index);
  if (!value || *value < 0 || static_cast<std::uint64_t>(*value) >= strings.size()) return nullptr;
  return &strings[static_cast<std::size_t>(*value)];
}

// An identifier of 1 to `maximumBytes` bytes, else nullptr.
inline const std::string* boundedIdentifier(const foundation::Json* value, std::size_t maximumBytes) {
  const auto* text = value != nullptr ? value->ifString() : nullptr;
  return text != nullptr && !text->empty() && text->size() <= maximumBytes ? text : nullptr;
}

}  // namespace browser_provider::page_inspect
