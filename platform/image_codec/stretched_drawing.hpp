#pragma once
// Rasters drawn onto a canvas: an opaque canvas of one gray level, and images stretched onto it with
// area averaging, source over.
#include <cstdint>
#include <optional>

#include "platform/image_codec/captured_image.hpp"

namespace wayfern {

// An opaque `rgba` raster of that size, every channel at `level`; nothing when the size cannot be held.
std::optional<CapturedImage> solidCanvas(std::uint32_t width, std::uint32_t height, std::uint8_t level);

// Rectangle on a canvas in pixels, top-left origin; it may reach past the canvas, which clips it.
struct CanvasRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

// Stretches `image` (`rgba`, straight alpha) into `rect` over what the canvas holds. Each canvas pixel
// takes the mean of the image pixels its area covers, or the nearest one when enlarging.
void drawStretched(CapturedImage& canvas, const CapturedImage& image, CanvasRect rect);

}  // namespace wayfern
