#pragma once
// The binding file's text as a JSON document, before any record is read: the parse with the depth the
// records need and no more, the schema header, and the one fact kept of a schema-1 file.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "foundation/json/json.hpp"

namespace wayfern {

inline constexpr std::uint32_t kCurrentBindingSchemaVersion = 3;

// The deepest value a record holds is a window number in an agent-confirmed successor's instance:
// envelope, bindings, record, evidence, item, case, payload, instance, identity.
inline constexpr std::size_t kMaximumBindingDocumentDepth = 9;

// The top-level object; nothing for text that is not JSON, nests deeper than the records allow,
// repeats a member name or is not an object.
std::optional<foundation::Json> parseBindingDocument(std::string_view bytes);

// "schemaVersion" as an unsigned 32-bit integer (3.0 counts as 3); nothing when it is missing,
// negative, fractional, too large or not a number.
std::optional<std::uint32_t> decodeBindingSchemaHeader(const foundation::Json& document);

// The number of elements of a schema-1 file's "bindings" array; nothing when it is missing or no array.
std::optional<std::size_t> legacyBindingCount(const foundation::Json& document);

}  // namespace wayfern
