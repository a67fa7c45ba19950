#include "app/computer_use/vision/macos_computer_vision_atlas.hpp"

#include <algorithm>
#include <cmath>

#include "app/computer_use/image_encoding/captured_image_encoding.hpp"
#include "app/computer_use/vision/vision_image_preparation.hpp"
#include "app/computer_use/vision/vision_raster.hpp"
#include "platform/image_codec/captured_image_decoding.hpp"

namespace wayfern {
namespace {

ComputerVisualStepFailure atlasFailure(ComputerVisualStepFailure::Case kind, std::uint32_t windowID = 0) {
  auto failure = ComputerVisualStepFailure::of(kind);
  failure.windowID = windowID;
  return failure;
}

bool isUsableBounds(const ComputerQuartzGlobalBounds& bounds) {
  return std::isfinite(bounds.x) && std::isfinite(bounds.y) && std::isfinite(bounds.width) &&
         std::isfinite(bounds.height) && bounds.width > 0 && bounds.height > 0;
}

// Quotient first, then product, then rounding up, exactly so: the longer side can reach 1,457.
std::int64_t contentSide(double length, double scale) {
  return std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(length * scale)));
}

}  // namespace

std::expected<MacOSComputerVisionAtlas, ComputerVisualStepFailure> MacOSComputerVisionAtlas::init(
    const std::vector<ComputerCapturedWindow>& windows) {
  using Case = ComputerVisualStepFailure::Case;
  if (windows.empty()) return std::unexpected(atlasFailure(Case::responseInvalid));
  const std::uint32_t firstWindow = windows.front().windowID;
  std::vector<CapturedImage> images;
  images.reserve(windows.size());
  for (const auto& window : windows) {
    if (!isUsableBounds(window.bounds)) return std::unexpected(atlasFailure(Case::imagePreparationFailed, window.windowID));
    auto image = decodeCapturedImage(window.pngData);
    if (!image) return std::unexpected(atlasFailure(Case::imagePreparationFailed, window.windowID));
    images.push_back(std::move(*image));
  }
  double left = windows.front().bounds.x, top = windows.front().bounds.y;
  double right = left + windows.front().bounds.width, bottom = top + windows.front().bounds.height;
  for (const auto& window : windows) {
    left = std::min(left, window.bounds.x);
    top = std::min(top, window.bounds.y);
    right = std::max(right, window.bounds.x + window.bounds.width);
    bottom = std::max(bottom, window.bounds.y + window.bounds.height);
  }
  const ComputerQuartzGlobalBounds surface{left, top, right - left, bottom - top};
  const double longer = std::max(surface.width, surface.height);
  if (!std::isfinite(right) || !std::isfinite(bottom) || !std::isfinite(surface.width) ||
      !std::isfinite(surface.height) || !(longer > 0)) {
    return std::unexpected(atlasFailure(Case::imagePreparationFailed, firstWindow));
  }
  const double scale = std::min(static_cast<double>(kVisionImageMaximumSide) / longer, 1.0);
  MacOSComputerVisionAtlas atlas;
  atlas.contentWidth = contentSide(surface.width, scale);
  atlas.contentHeight = contentSide(surface.height, scale);
  atlas.imageWidth = roundedUpToVisionBlock(static_cast<std::uint32_t>(atlas.contentWidth));
  atlas.imageHeight = roundedUpToVisionBlock(static_cast<std::uint32_t>(atlas.contentHeight));
  auto canvas = visionCanvas(static_cast<std::uint32_t>(atlas.imageWidth), static_cast<std::uint32_t>(atlas.imageHeight));
  if (!canvas) return std::unexpected(atlasFailure(Case::imagePreparationFailed, firstWindow));
  const double factorX = atlas.contentWidth / surface.width;
  const double factorY = atlas.contentHeight / surface.height;
  for (std::size_t index = 0; index < windows.size(); ++index) {
    const auto& bounds = windows[index].bounds;
    drawStretched(*canvas, images[index],
                  {factorX * (bounds.x - surface.x), factorY * (bounds.y - surface.y), factorX * bounds.width,
                   factorY * bounds.height});
    atlas.mappings.push_back({windows[index].windowID, bounds});
  }
  auto png = encodeCapturedImage(*canvas, firstWindow, ComputerCaptureImageFormat::png);
  if (!png) return std::unexpected(atlasFailure(Case::imagePreparationFailed, firstWindow));
  atlas.pngData = std::move(*png);
  atlas.surfaceBounds = surface;
  return atlas;
}

std::optional<MacOSComputerVisionAtlas::WindowPoint> MacOSComputerVisionAtlas::windowPoint(std::int64_t pixelX,
                                                                                           std::int64_t pixelY) const {
  if (pixelX < 0 || pixelY < 0 || pixelX >= contentWidth || pixelY >= contentHeight) return std::nullopt;
  const double x = surfaceBounds.x + static_cast<double>(pixelX) / contentWidth * surfaceBounds.width;
  const double y = surfaceBounds.y + static_cast<double>(pixelY) / contentHeight * surfaceBounds.height;
  for (auto mapping = mappings.rbegin(); mapping != mappings.rend(); ++mapping) {
    const auto& bounds = mapping->bounds;
    if (bounds.x <= x && x < bounds.x + bounds.width && bounds.y <= y && y < bounds.y + bounds.height) {
      return WindowPoint{mapping->windowID, x - bounds.x, y - bounds.y};
    }
  }
  return std::nullopt;
}

}  // namespace wayfern
