#pragma once
// What a PNG file states in the chunks before its image data: the frame count an animated PNG declares
// in its animation control chunk, and the orientation of its EXIF chunk.
#include <cstdint>
#include <span>

namespace wayfern {

struct PngMetadata {
  std::int64_t frameCount = 1;
  int orientation = 1;  // EXIF value 1 to 8
};

// The defaults for a still PNG without EXIF, and for bytes that are no PNG.
PngMetadata readPngMetadata(std::span<const std::uint8_t> bytes);

}  // namespace wayfern
