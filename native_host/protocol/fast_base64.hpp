#pragma once
// Standard padded base64 written at memory speed: a chunk frame's data is nearly all of the bytes the
// host writes to the extension.
#include <cstddef>
#include <string>
#include <string_view>

namespace native_host {

constexpr std::size_t base64EncodedSize(std::size_t bytes) { return 4 * ((bytes + 2) / 3); }

// Appends the base64 text of `bytes` to `to`, as `foundation::base64Encode` writes it.
void appendBase64(std::string& to, std::string_view bytes);

// The bytes of a padded base64 text into `into` (replacing what it held), only for the one text
// `appendBase64` writes for them: no other characters, no missing padding, no stray low bits.
bool decodeCanonicalBase64(std::string_view text, std::string& into);

}  // namespace native_host
