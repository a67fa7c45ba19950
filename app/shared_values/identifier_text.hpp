#pragma once
// Pure text helpers behind model-service identifiers: whether a provider's code is safe to pass on
// as an identifier, and the per-scalar slug of a provider name.
#include <string>
#include <string_view>
#include <vector>

namespace wayfern {

// True exactly when the text is non-empty and some byte is outside "-./0-9:A-Z_a-z"; any byte of a
// non-ASCII character is outside. No length limit: callers bound the length themselves.
bool containsNonIdentifierByte(std::string_view text);

// One element per Unicode scalar: the scalar itself (as UTF-8) when it is a letter, mark or number,
// otherwise "-". Nothing is merged, trimmed or case-changed. An ill-formed UTF-8 sequence gives "-".
std::vector<std::string> slugCharacters(std::string_view text);

}  // namespace wayfern
