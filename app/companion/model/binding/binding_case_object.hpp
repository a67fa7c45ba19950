#pragma once
// The bindings file's case objects for enumerations held as a std::variant whose alternatives follow
// the cases of a named enumeration: {"<case>": {}} for an alternative without members, else the case
// member holds the payload's own object (a labelled payload) or {"_0": <payload>} (an unlabelled one).
#include <cstddef>
#include <expected>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "foundation/json/tagged_variant.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

enum class CasePayloadForm { labelled, unlabelled };

// The case's value must be an object; for a case without payload its members carry nothing.
std::expected<void, foundation::DecodingFailure> checkEmptyCasePayload(const foundation::TaggedCase& tagged);

template <foundation::NamedEnum Case, class Variant>
foundation::Json caseObjectToJSON(const Variant& value, CasePayloadForm form) {
  const std::string_view name = foundation::caseName(static_cast<Case>(value.index()));
  return std::visit(
      [name, form](const auto& payload) {
        if constexpr (std::is_empty_v<std::decay_t<decltype(payload)>>) {
          return foundation::taggedCase(name);
        } else {
          foundation::Json object = toJSON(payload);
          if (form == CasePayloadForm::unlabelled) object = foundation::unlabelledPayload(std::move(object));
          return foundation::taggedCase(name, std::move(object));
        }
      },
      value);
}

namespace detail {

template <class Variant, std::size_t index>
foundation::Decoded<Variant> caseAlternativeFromJSON(const foundation::TaggedCase& tagged, CasePayloadForm form) {
  using Payload = std::variant_alternative_t<index, Variant>;
  if constexpr (std::is_empty_v<Payload>) {
    if (auto empty = checkEmptyCasePayload(tagged); !empty) return std::unexpected(std::move(empty).error());
    return Variant(std::in_place_index<index>);
  } else {
    auto payload = form == CasePayloadForm::unlabelled ? foundation::readUnlabelledPayload<Payload>(tagged)
                                                       : foundation::decodeJSON<Payload>(*tagged.payload);
    if (!payload) {
      auto failure = std::move(payload).error();
      if (form == CasePayloadForm::labelled) failure = foundation::insideKey(std::move(failure), tagged.name);
      return std::unexpected(std::move(failure));
    }
    return Variant(std::in_place_index<index>, std::move(*payload));
  }
}

template <class Variant, std::size_t... indices>
foundation::Decoded<Variant> caseAlternativeFromJSON(std::size_t index, const foundation::TaggedCase& tagged,
                                                     CasePayloadForm form, std::index_sequence<indices...>) {
  std::optional<foundation::Decoded<Variant>> result;
  ((index == indices ? (result.emplace(caseAlternativeFromJSON<Variant, indices>(tagged, form)), true) : false) || ...);
  return std::move(*result);
}

}  // namespace detail

// Exactly one member naming a case counts; others are ignored. None or several fail as a type
// mismatch with "Invalid number of keys found, expected one.".
template <foundation::NamedEnum Case, class Variant>
foundation::Decoded<Variant> caseObjectFromJSON(const foundation::Json& json, CasePayloadForm form) {
  static_assert(std::variant_size_v<Variant> == foundation::caseCount<Case>);
  FOUNDATION_TRY(tagged, foundation::readTaggedCase(json, foundation::caseNames<Case>()));
  const auto index = static_cast<std::size_t>(*foundation::caseFromName<Case>(tagged.name));
  return detail::caseAlternativeFromJSON<Variant>(index, tagged, form,
                                                  std::make_index_sequence<std::variant_size_v<Variant>>{});
}

}  // namespace wayfern
