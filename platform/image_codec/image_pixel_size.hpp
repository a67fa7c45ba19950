#pragma once
// The pixel size an encoded image file announces in its header, read without decoding its pixels.
#include <cstdint>
#include <optional>
#include <span>

namespace wayfern {

struct ImagePixelSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const ImagePixelSize&, const ImagePixelSize&) = default;
};

// PNG and JPEG files; nothing for any other bytes, a damaged header, or a size of zero.
std::optional<ImagePixelSize> readImagePixelSize(std::span<const std::uint8_t> bytes);

}  // namespace wayfern
