#pragma once
// Reading the object a case member holds in the bindings file's case objects: for a case without
// payload only its kind counts, for a labelled payload its one member.
#include <expected>
#include <string_view>

#include "foundation/json/tagged_variant.hpp"

namespace wayfern {

// The case's value must be an object; its members carry nothing.
std::expected<void, foundation::DecodingFailure> checkEmptyCasePayload(const foundation::TaggedCase& tagged);

template <class T>
foundation::Decoded<T> readLabelledCasePayload(const foundation::TaggedCase& tagged, std::string_view label) {
  auto reader = foundation::JsonObjectReader::of(*tagged.payload);
  if (!reader) return std::unexpected(foundation::insideKey(std::move(reader).error(), tagged.name));
  auto value = reader->template required<T>(label);
  if (!value) return std::unexpected(foundation::insideKey(std::move(value).error(), tagged.name));
  return value;
}

}  // namespace wayfern
