#pragma once
// Native messaging's frames as the browser writes them: a 4-byte length in the machine's order (little
// endian here) and that many bytes of UTF-8 JSON. Blocking reads and writes for the stand-in's scripts.
#include <optional>
#include <string>
#include <string_view>

namespace extension_peer {

// False when the descriptor fails or takes nothing.
bool writeAll(int descriptor, std::string_view bytes);
std::string framed(std::string_view payload);
// The next frame's payload; nothing at the end of input or within `timeoutMilliseconds` of silence.
std::optional<std::string> readFrame(int descriptor, int timeoutMilliseconds);

}  // namespace extension_peer
