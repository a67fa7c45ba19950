#include "app/computer_use/scan_scroll/alignment/scan_scroll_raster.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/image_codec/captured_image_decoding.hpp"
#include "app/computer_use/scan_scroll/alignment/scan_scroll_raster_reduction.hpp"

namespace wayfern {
namespace {

using Raster = MacOSComputerScanScrollRaster;

std::uint32_t reducedSide(std::uint32_t side, std::uint32_t longer) {
  const double scaled = std::round(static_cast<double>(side) * Raster::kMaximumSide / longer);
  return std::clamp<std::uint32_t>(static_cast<std::uint32_t>(scaled), 1, Raster::kMaximumSide);
}

// Straight alpha to premultiplied, in place; opaque pixels, as captures are, stay as they are.
void premultiply(std::vector<std::uint8_t>& pixels) {
  for (std::size_t offset = 0; offset < pixels.size(); offset += 4) {
    const unsigned alpha = pixels[offset + 3];
    if (alpha == 255) continue;
    for (int channel = 0; channel < 3; ++channel) {
      pixels[offset + channel] = static_cast<std::uint8_t>((pixels[offset + channel] * alpha + 127) / 255);
    }
  }
}

// Half-open pixel rows and columns a score reads.
struct RasterScoreSpan {
  std::int64_t top, bottom, left, right;
};

std::optional<RasterScoreSpan> scoreSpan(const Raster& current, std::int64_t shift, const MacOSComputerScanScrollScoreRegion& region) {
  const std::int64_t height = current.height();
  const std::int64_t width = current.width();
  const std::int64_t first = std::max<std::int64_t>(0, -shift);
  const std::int64_t last = std::min(height - shift, height);
  if (std::holds_alternative<MacOSComputerScanScrollWholeOverlap>(region)) {
    if (last <= first || !holdsEnoughOverlapRows(last - first, current.height()) || width < 2) return std::nullopt;
    return RasterScoreSpan{first, last, 1, width};
  }
  const auto& rect = std::get<MacOSComputerScanScrollPixelRect>(region);
  if (!std::isfinite(rect.x) || !std::isfinite(rect.y) || !std::isfinite(rect.width) || !std::isfinite(rect.height) ||
      std::abs(rect.x) > 1e9 || std::abs(rect.y) > 1e9 || std::abs(rect.width) > 1e9 || std::abs(rect.height) > 1e9) {
    return std::nullopt;
  }
  const auto minX = static_cast<std::int64_t>(rect.x);
  const auto minY = static_cast<std::int64_t>(rect.y);
  const auto maxX = static_cast<std::int64_t>(rect.x + rect.width);
  const auto maxY = static_cast<std::int64_t>(rect.y + rect.height);
  const std::int64_t left = std::max<std::int64_t>(1, minX);
  if (minY < first || maxY > last || maxY - minY < 4 || maxX > width || left >= maxX) return std::nullopt;
  return RasterScoreSpan{minY, maxY, left, maxX};
}

bool insideAny(std::span<const MacOSComputerScanScrollPixelRect> rects, std::int64_t x, std::int64_t y) {
  return std::any_of(rects.begin(), rects.end(), [&](const auto& rect) {
    return x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
  });
}

}  // namespace

std::optional<Raster> Raster::decode(std::span<const std::uint8_t> pngData) {
  auto image = decodeCapturedImage(pngData);
  if (!image) return std::nullopt;
  return fromImage(std::move(*image));
}

std::optional<Raster> Raster::fromImage(CapturedImage image) {
  if (!image.isWellFormed()) return std::nullopt;
  const std::uint32_t longer = std::max(image.width, image.height);
  Raster raster;
  raster.columns = longer > kMaximumSide ? reducedSide(image.width, longer) : image.width;
  raster.rows = longer > kMaximumSide ? reducedSide(image.height, longer) : image.height;
  const bool plain = raster.columns == image.width && image.layout == CapturedImagePixelLayout::rgba &&
                     image.bytesPerRow == static_cast<std::size_t>(image.width) * 4;
  if (plain) {
    raster.pixels = std::move(image.bytes);
    premultiply(raster.pixels);
  } else {
    raster.pixels = areaAveragedPixels(image, raster.columns, raster.rows);
  }
  return raster;
}

CapturedImage Raster::image() const {
  CapturedImage image{columns, rows, static_cast<std::size_t>(columns) * 4, CapturedImagePixelLayout::rgba, pixels};
  for (std::size_t offset = 0; offset < image.bytes.size(); offset += 4) {
    const unsigned alpha = image.bytes[offset + 3];
    if (alpha == 255) continue;
    for (int channel = 0; channel < 3; ++channel) {
      image.bytes[offset + channel] =
          alpha == 0 ? 0 : static_cast<std::uint8_t>(std::min<unsigned>((image.bytes[offset + channel] * 255 + alpha / 2) / alpha, 255));
    }
  }
  return image;
}

bool holdsEnoughOverlapRows(std::int64_t rows, std::uint32_t height) {
  return height >= 240 ? rows * 10 >= static_cast<std::int64_t>(height) : rows >= 24;
}

std::optional<Raster::Score> score(const Raster& current, std::int64_t shift, const MacOSComputerScanScrollScoreRegion& region,
                                   std::int64_t stride, std::span<const MacOSComputerScanScrollPixelRect> excluding,
                                   const Raster& previous) {
  if (stride < 1 || current.width() != previous.width() || current.height() != previous.height()) return std::nullopt;
  const auto span = scoreSpan(current, shift, region);
  if (!span) return std::nullopt;
  const std::size_t rowBytes = static_cast<std::size_t>(current.width()) * 4;
  std::uint64_t errorSum = 0;
  std::uint64_t changed = 0;
  std::uint64_t contrastSum = 0;
  std::uint64_t samples = 0;
  for (std::int64_t y = span->top; y < span->bottom; y += stride) {
    const std::uint8_t* now = current.pixels.data() + static_cast<std::size_t>(y) * rowBytes;
    const std::uint8_t* before = previous.pixels.data() + static_cast<std::size_t>(y + shift) * rowBytes;
    for (std::int64_t x = span->left; x < span->right; x += stride) {
      if (!excluding.empty() && insideAny(excluding, x, y)) continue;
      const std::size_t offset = static_cast<std::size_t>(x) * 4;
      for (std::size_t channel = 0; channel < 3; ++channel) {
        const int difference = std::abs(static_cast<int>(before[offset + channel]) - now[offset + channel]);
        errorSum += static_cast<std::uint64_t>(difference);
        changed += difference > 16 ? 1 : 0;
        contrastSum += static_cast<std::uint64_t>(std::abs(static_cast<int>(before[offset + channel]) - before[offset + channel - 4]));
      }
      samples += 3;
    }
  }
  if (samples == 0) return std::nullopt;
  const double count = static_cast<double>(samples);
  return Raster::Score{static_cast<double>(errorSum) / count, static_cast<double>(changed) / count,
                       static_cast<double>(contrastSum) / count};
}

}  // namespace wayfern
