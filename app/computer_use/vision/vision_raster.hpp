#pragma once
// The canvas behind the images the vision model is shown: filled with the vision gray where no image lies.
#include <cstdint>
#include <optional>

#include "platform/image_codec/captured_image.hpp"
#include "platform/image_codec/stretched_drawing.hpp"

namespace wayfern {

// The gray (level 0.12, opaque) of a canvas where no image lies.
inline constexpr std::uint8_t kVisionCanvasGray = 31;

// An opaque `rgba` raster of that size, all vision gray; nothing when the size cannot be held.
inline std::optional<CapturedImage> visionCanvas(std::uint32_t width, std::uint32_t height) {
  return solidCanvas(width, height, kVisionCanvasGray);
}

}  // namespace wayfern
