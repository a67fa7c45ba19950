#pragma once
// An encoded PNG or JPEG file (told apart by its first bytes) decoded to RGBA rows without padding.
// Nothing for a file the libraries refuse, or one too large to hold.
#include <cstdint>
#include <optional>
#include <span>

#include "platform/image_codec/captured_image.hpp"

namespace wayfern {

std::optional<CapturedImage> decodeCapturedImage(std::span<const std::uint8_t> bytes);

// What a decode of a file from outside may cost, checked against the header before any pixel is
// decoded: a small file can declare a huge image.
struct ImageDecodingBound {
  std::uint64_t maximumPixels = 0;  // of the decoded raster
  // A JPEG decodes at the smallest of 1/8, 1/4, 1/2 and full scale whose longer side still reaches
  // this many pixels (the codec scales in the DCT, never holding the full image); 0 keeps full scale.
  std::uint32_t sufficientSide = 0;
};

// As above, within `bound`: nothing for an image whose decoded raster would hold more pixels, or whose
// decoder would need more working memory than a few such rasters.
std::optional<CapturedImage> decodeCapturedImageWithin(std::span<const std::uint8_t> bytes, ImageDecodingBound bound);

}  // namespace wayfern
