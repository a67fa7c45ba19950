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

}  // namespace native_host
