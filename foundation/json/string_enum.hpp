#pragma once
// Enumerations whose value is a string: they compare by that string, are stored as it, and give
// nothing (or fail to decode) for a string they do not list. Where every string is the case's name, the
// enumeration is a NamedEnum and needs no table (caseName, caseFromName); a table lists the strings
// that differ from the names.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/json/json_coding.hpp"
#include "foundation/text/case_name.hpp"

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
  detail::caseOutOfRange(__PRETTY_FUNCTION__, static_cast<long long>(std::to_underlying(value)));
}

DecodingFailure unknownEnumerationText(std::string_view typeName, std::string_view text);

namespace detail {

template <class E, class Lookup>
Decoded<E> decodeEnumerationText(const Json& json, std::string_view typeName, Lookup lookup) {
  FOUNDATION_TRY(text, fromJSON(json, JsonTag<std::string>{}));
  if (std::optional<E> value = lookup(text)) return *value;
  return std::unexpected(unknownEnumerationText(typeName, text));
}

}  // namespace detail

// Decodes a JSON string through the table; `typeName` names the type in the failure text.
template <class E, std::size_t N>
Decoded<E> decodeStringEnum(const Json& json, const StringEnumTable<E, N>& table, std::string_view typeName) {
  return detail::decodeEnumerationText<E>(json, typeName,
                                          [&table](std::string_view text) { return enumFromString(table, text); });
}

// Decodes a JSON string that names one of E's cases.
template <NamedEnum E>
Decoded<E> decodeStringEnum(const Json& json, std::string_view typeName) {
  return detail::decodeEnumerationText<E>(json, typeName, caseFromName<E>);
}

}  // namespace foundation
