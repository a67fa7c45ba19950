#pragma once
// Whether bytes hold one complete PNG image that decodes: the signature, every row of every pass and
// the end of the stream with its checksums. Rows are decoded one at a time, never the whole image, and
// an image of more pixels than the limit is refused before any row is read, so a small file that states
// a huge size costs neither memory nor time.
#include <cstdint>
#include <span>

namespace wayfern {

// 8,192 by 8,192.
inline constexpr std::uint64_t kDecodablePngPixelLimit = 67'108'864;

// CPU-bound (a whole decode): run it off strands and the main thread.
bool isDecodablePng(std::span<const std::uint8_t> bytes, std::uint64_t maximumPixels = kDecodablePngPixelLimit);

}  // namespace wayfern
