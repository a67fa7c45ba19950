#include "app/owned_windows/alpha_shape.hpp"

#include <cstring>

namespace wayfern {
namespace {

struct Run {
  int x = 0;
  int width = 0;
  friend bool operator==(const Run&, const Run&) = default;
};

// How a pixel's alpha is read: a cairo ARGB32 word's top byte, or an A8 byte.
struct PixelLayout {
  int bytesPerPixel = 4;
  std::uint8_t alphaOf(const std::uint8_t* pixel) const {
    if (bytesPerPixel == 1) return *pixel;
    std::uint32_t word = 0;
    std::memcpy(&word, pixel, 4);
    return std::uint8_t(word >> 24);
  }
};

std::vector<Run> runsOfRow(const std::uint8_t* row, int width, PixelLayout layout, std::uint8_t threshold) {
  std::vector<Run> runs;
  int start = -1;
  for (int x = 0; x <= width; ++x) {
    const bool covered = x < width && layout.alphaOf(row + std::size_t(x) * std::size_t(layout.bytesPerPixel)) >= threshold;
    if (covered && start < 0) start = x;
    if (!covered && start >= 0) {
      runs.push_back({start, x - start});
      start = -1;
    }
  }
  return runs;
}

std::vector<ShapeRectangle> rectanglesOf(std::span<const std::uint8_t> pixels, int width, int height, int stride,
                                         PixelLayout layout, std::uint8_t threshold) {
  std::vector<ShapeRectangle> rectangles;
  if (width <= 0 || height <= 0 || stride < width * layout.bytesPerPixel ||
      pixels.size() < std::size_t(stride) * std::size_t(height)) {
    return rectangles;
  }
  std::vector<Run> previous;
  std::size_t previousFirst = 0;  // where the rectangles of the previous row's runs start
  for (int y = 0; y < height; ++y) {
    std::vector<Run> runs = runsOfRow(pixels.data() + std::size_t(y) * std::size_t(stride), width, layout, threshold);
    if (!runs.empty() && runs == previous) {
      for (std::size_t index = previousFirst; index < rectangles.size(); ++index) ++rectangles[index].height;
      continue;
    }
    previousFirst = rectangles.size();
    for (const Run& run : runs) rectangles.push_back({run.x, y, run.width, 1});
    previous = std::move(runs);
  }
  return rectangles;
}

}  // namespace

std::vector<ShapeRectangle> opaqueRectangles(std::span<const std::uint8_t> pixels, int width, int height, int stride,
                                             std::uint8_t threshold) {
  return rectanglesOf(pixels, width, height, stride, {4}, threshold);
}

std::vector<ShapeRectangle> opaqueRectanglesOfMask(std::span<const std::uint8_t> mask, int width, int height,
                                                   int stride, std::uint8_t threshold) {
  return rectanglesOf(mask, width, height, stride, {1}, threshold);
}

}  // namespace wayfern
