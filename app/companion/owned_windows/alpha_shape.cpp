#include "app/companion/owned_windows/alpha_shape.hpp"

#include <cstring>

namespace wayfern {
namespace {

struct Run {
  int x = 0;
  int width = 0;
  friend bool operator==(const Run&, const Run&) = default;
};

std::vector<Run> runsOfRow(const std::uint8_t* row, int width, std::uint8_t threshold) {
  std::vector<Run> runs;
  int start = -1;
  for (int x = 0; x <= width; ++x) {
    bool covered = false;
    if (x < width) {
      std::uint32_t pixel = 0;
      std::memcpy(&pixel, row + std::size_t(x) * 4, 4);
      covered = (pixel >> 24) >= threshold;
    }
    if (covered && start < 0) start = x;
    if (!covered && start >= 0) {
      runs.push_back({start, x - start});
      start = -1;
    }
  }
  return runs;
}

}  // namespace

std::vector<ShapeRectangle> opaqueRectangles(std::span<const std::uint8_t> pixels, int width, int height, int stride,
                                             std::uint8_t threshold) {
  std::vector<ShapeRectangle> rectangles;
  if (width <= 0 || height <= 0 || stride < width * 4 || pixels.size() < std::size_t(stride) * std::size_t(height)) {
    return rectangles;
  }
  std::vector<Run> previous;
  std::size_t previousFirst = 0;  // where the rectangles of the previous row's runs start
  for (int y = 0; y < height; ++y) {
    std::vector<Run> runs = runsOfRow(pixels.data() + std::size_t(y) * std::size_t(stride), width, threshold);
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

}  // namespace wayfern
