#pragma once
// The pixels behind the images the vision model is shown: encoded PNG or JPEG decoded to RGBA rows, a
// canvas filled with the vision gray, and images stretched onto it with area averaging.
#include <cstdint>
#include <optional>
#include <span>

#include "app/computer_use/image_encoding/captured_image.hpp"
#include "app/computer_use/image_encoding/captured_image_decoding.hpp"

namespace wayfern {

// The gray (level 0.12, opaque) of a canvas where no image lies.
inline constexpr std::uint8_t kVisionCanvasGray = 31;


// An opaque `rgba` raster of that size, all vision gray; nothing when the size cannot be held.
std::optional<CapturedImage> visionCanvas(std::uint32_t width, std::uint32_t height);

// Rectangle on a canvas in pixels, top-left origin; it may reach past the canvas, which clips it.
struct VisionCanvasRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

// Stretches `image` into `rect` over what the canvas holds (source over, straight alpha). Each canvas
// pixel takes the mean of the image pixels its area covers, or the nearest one when enlarging.
void drawStretched(CapturedImage& canvas, const CapturedImage& image, VisionCanvasRect rect);

}  // namespace wayfern
