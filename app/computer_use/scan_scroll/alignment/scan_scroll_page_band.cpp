#include "app/computer_use/scan_scroll/alignment/scan_scroll_page_band.hpp"

#include <algorithm>

#include "app/computer_use/image_encoding/captured_image_encoding.hpp"

namespace wayfern {

std::optional<MacOSComputerScanScrollPage> pageCroppedToBand(const MacOSComputerScanScrollPage& page,
                                                            const MacOSComputerScanScrollRaster& raster,
                                                            const MacOSComputerScanScrollRowBand& band) {
  if (band.top < 0 || band.height < 1 || band.top + band.height > static_cast<std::int64_t>(raster.height())) {
    return std::nullopt;
  }
  const auto source = raster.image();
  CapturedImage crop{source.width, static_cast<std::uint32_t>(band.height), source.bytesPerRow, source.layout, {}};
  const auto first = source.bytes.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(band.top) * source.bytesPerRow);
  crop.bytes.assign(first, first + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(band.height) * source.bytesPerRow));
  auto png = encodeCapturedImage(crop, page.identity.windowID, ComputerCaptureImageFormat::png);
  if (!png) return std::nullopt;

  const double pointsPerPixel = page.bounds.height / raster.height();
  MacOSComputerScanScrollPage cropped;
  cropped.bounds = {page.bounds.x, page.bounds.y + pointsPerPixel * static_cast<double>(band.top), page.bounds.width,
                    pointsPerPixel * static_cast<double>(band.height)};
  const auto inside = [&](const ComputerWindowLocalBounds& frame) {
    return frame.x >= cropped.bounds.x && frame.y >= cropped.bounds.y &&
           frame.x + frame.width <= cropped.bounds.x + cropped.bounds.width &&
           frame.y + frame.height <= cropped.bounds.y + cropped.bounds.height;
  };
  std::copy_if(page.locatedLines.begin(), page.locatedLines.end(), std::back_inserter(cropped.locatedLines),
               [&](const auto& line) { return inside(line.frame); });
  cropped.windowFrame = page.windowFrame;
  cropped.identity = page.identity;
  const ComputerWindowLocalBounds whole{0, 0, static_cast<double>(crop.width), static_cast<double>(crop.height)};
  cropped.visualFingerprint = MacOSComputerScanScrollVisualFingerprint::reduced(crop, whole, whole.width, whole.height);
  cropped.regionPNG = std::move(*png);
  cropped.accessibilityTruncated = true;
  return cropped;
}

}  // namespace wayfern
