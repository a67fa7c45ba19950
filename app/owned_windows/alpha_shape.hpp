#pragma once
// The part of a drawn image a person sees, as rectangles for a window's bounding shape: without a
// compositing manager a window's transparent pixels show whatever the server had there, so the panel's
// shape is cut to the pixels its content actually covers.
#include <cstdint>
#include <span>
#include <vector>

namespace wayfern {

struct ShapeRectangle {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const ShapeRectangle&, const ShapeRectangle&) = default;
};

// `pixels`: a cairo ARGB32 image (native-endian 32-bit words, alpha in the top byte), `stride` bytes a
// row. The rectangles cover exactly the pixels whose alpha is at least `threshold`: each row's runs,
// with runs that repeat on the rows below joined into one taller rectangle. In row order, then x.
std::vector<ShapeRectangle> opaqueRectangles(std::span<const std::uint8_t> pixels, int width, int height, int stride,
                                             std::uint8_t threshold);
// The same for a cairo A8 mask: one byte a pixel, its alpha.
std::vector<ShapeRectangle> opaqueRectanglesOfMask(std::span<const std::uint8_t> mask, int width, int height,
                                                   int stride, std::uint8_t threshold);

}  // namespace wayfern
