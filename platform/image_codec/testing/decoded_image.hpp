#pragma once
// Encoded PNG and JPEG files decoded back to RGBA rows, so tests can compare what an encoder wrote with
// the pixels it was given.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/image_codec/captured_image.hpp"

namespace wayfern::testing {

struct DecodedImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // width × 4 bytes a row, no padding
};

std::optional<DecodedImage> decodePng(std::span<const std::uint8_t> bytes);
std::optional<DecodedImage> decodeJpeg(std::span<const std::uint8_t> bytes);

// A raster of the given size whose pixels vary with their position (a gradient with some edges).
CapturedImage patternedImage(std::uint32_t width, std::uint32_t height, CapturedImagePixelLayout layout,
                             std::size_t rowPadding = 0);
// The image's pixels as RGBA rows without padding; the unused byte of `bgrx` reads as opaque.
std::vector<std::uint8_t> rgbaPixels(const CapturedImage& image);

}  // namespace wayfern::testing
