#pragma once
// The snapshot id and element reference a page call names an element by: what every such call accepts.
#include <cstddef>
#include <string_view>

namespace browser_provider {

inline constexpr std::size_t kSnapshotReferenceMaximumCharacters = 1'024;

// Not empty, valid UTF-8, at most 1,024 user-perceived characters, no control or format character.
bool isValidSnapshotReference(std::string_view text);

}  // namespace browser_provider
