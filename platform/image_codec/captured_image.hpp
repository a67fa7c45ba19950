#pragma once
// One captured raster as the capture hands it over: rows of 8-bit pixels, top row first, each row
// `bytesPerRow` long (it may be padded past width × 4).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "foundation/text/case_name.hpp"

namespace wayfern {

// `bgrx`: blue, green, red and an unused byte, as an X server's 24- and 32-bit images come on this
// machine; `rgba`: red, green, blue and straight alpha, as images composed from captures are made.
FOUNDATION_NAMED_ENUM(CapturedImagePixelLayout, bgrx, rgba)

struct CapturedImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::size_t bytesPerRow = 0;
  CapturedImagePixelLayout layout = CapturedImagePixelLayout::bgrx;
  std::vector<std::uint8_t> bytes;

  // Width and height of at least one, rows of at least width × 4 bytes, and all rows present.
  bool isWellFormed() const;
  friend bool operator==(const CapturedImage&, const CapturedImage&) = default;
};

// An `rgba` raster of that size, every pixel transparent black, rows unpadded; nothing for a zero side
// or a size that cannot be held.
std::optional<CapturedImage> transparentImage(std::uint32_t width, std::uint32_t height);

}  // namespace wayfern
