#pragma once
// An encoded PNG or JPEG file (told apart by its first bytes) decoded to RGBA rows without padding;
// CMYK and YCCK JPEGs come out in RGB. Nothing for a file the libraries refuse, or one too large to hold.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>

#include "platform/image_codec/captured_image.hpp"
#include "platform/image_codec/image_decoding_bound.hpp"

namespace wayfern {

std::optional<CapturedImage> decodeCapturedImage(std::span<const std::uint8_t> bytes);

// As above, within `bound`: `tooLarge` for an image whose decoded raster would hold more pixels;
// `undecodable` also when the decoder would need more working memory than a few such rasters.
std::expected<CapturedImage, ImageDecodingFailure> decodeCapturedImageWithin(std::span<const std::uint8_t> bytes,
                                                                             ImageDecodingBound bound);

}  // namespace wayfern
