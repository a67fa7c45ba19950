#pragma once
// Enumerations whose value is a string: they compare by that string, are stored as it, and give
// nothing (or fail to decode) for a string they do not list.
#include <array>
#include <cstdlib>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/json/json_coding.hpp"

namespace foundation {

template <class E>
struct StringEnumCase {
  E value;
  std::string_view text;
};

template <class E, std::size_t N>
using StringEnumTable = std::array<StringEnumCase<E>, N>;

template <class E, std::size_t N>
constexpr std::optional<E> enumFromString(const StringEnumTable<E, N>& table, std::string_view text) {
  for (const auto& entry : table) {
    if (entry.text == text) return entry.value;
  }
  return std::nullopt;
}

// Every value of E must be listed; an unlisted value is a programming error.
template <class E, std::size_t N>
constexpr std::string_view enumToString(const StringEnumTable<E, N>& table, E value) {
  for (const auto& entry : table) {
    if (entry.value == value) return entry.text;
  }
  std::abort();
}

DecodingFailure unknownEnumerationText(std::string_view typeName, std::string_view text);

// Decodes a JSON string through the table; `typeName` names the type in the failure text.
template <class E, std::size_t N>
Decoded<E> decodeStringEnum(const Json& json, const StringEnumTable<E, N>& table, std::string_view typeName) {
  FOUNDATION_TRY(text, fromJSON(json, JsonTag<std::string>{}));
  if (auto value = enumFromString(table, text)) return *value;
  return std::unexpected(unknownEnumerationText(typeName, text));
}

}  // namespace foundation
