#pragma once
// A page image as the alignment compares it: decoded, reduced to at most 1,280 pixels on its longer side,
// and held as premultiplied RGBA rows (only the pixels are kept: the image is them, alpha undone); and the score of two rasters at a vertical shift, which is what
// every proof of movement rests on.
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "platform/image_codec/captured_image.hpp"

namespace wayfern {

// A pixel rectangle in raster coordinates.
struct MacOSComputerScanScrollPixelRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  friend bool operator==(const MacOSComputerScanScrollPixelRect&, const MacOSComputerScanScrollPixelRect&) = default;
};

struct MacOSComputerScanScrollRaster {
  static constexpr std::uint32_t kMaximumSide = 1280;

  std::uint32_t columns = 0;
  std::uint32_t rows = 0;
  std::vector<std::uint8_t> pixels;  // columns × rows × 4: red, green, blue, premultiplied alpha last

  std::uint32_t width() const { return columns; }
  std::uint32_t height() const { return rows; }
  std::uint8_t at(std::uint32_t x, std::uint32_t y, int channel) const {
    return pixels[(static_cast<std::size_t>(y) * columns + x) * 4 + static_cast<std::size_t>(channel)];
  }
  // The (possibly reduced) image itself, straight alpha, as it is encoded again.
  CapturedImage image() const;

  // Nothing when the bytes do not decode.
  static std::optional<MacOSComputerScanScrollRaster> decode(std::span<const std::uint8_t> pngData);
  // The raster of an image already decoded, reduced as `decode` reduces; nothing for a malformed image.
  static std::optional<MacOSComputerScanScrollRaster> fromImage(CapturedImage image);

  // Means over the compared channel samples.
  struct Score {
    double error = 0;            // absolute channel difference
    double changedFraction = 0;  // samples differing by more than 16
    double contrast = 0;         // previous sample against the same channel of the pixel to its left

    // Error ≤ 2, changed fraction ≤ 0.02 and contrast ≥ 0.5: a flat area matches at every shift, so
    // it proves nothing.
    bool isVerified() const { return error <= 2 && changedFraction <= 0.02 && contrast >= 0.5; }
    friend bool operator==(const Score&, const Score&) = default;
  };
};

struct MacOSComputerScanScrollWholeOverlap {
  friend bool operator==(const MacOSComputerScanScrollWholeOverlap&, const MacOSComputerScanScrollWholeOverlap&) = default;
};
using MacOSComputerScanScrollScoreRegion = std::variant<MacOSComputerScanScrollWholeOverlap, MacOSComputerScanScrollPixelRect>;

// The rows the two rasters share at `shift` must number at least H ÷ 10 from H = 240 on, else 24.
bool holdsEnoughOverlapRows(std::int64_t rows, std::uint32_t height);

// Compares current (x, y) with previous (x, y + shift) over the region, every `stride`-th row and column
// from its first, leaving out points inside `excluding` (current-raster pixels). Nothing when the rasters
// differ in size, the region falls outside the overlap, is too small, or nothing was sampled.
std::optional<MacOSComputerScanScrollRaster::Score> score(const MacOSComputerScanScrollRaster& current, std::int64_t shift,
                                                          const MacOSComputerScanScrollScoreRegion& region, std::int64_t stride,
                                                          std::span<const MacOSComputerScanScrollPixelRect> excluding,
                                                          const MacOSComputerScanScrollRaster& previous);

}  // namespace wayfern
