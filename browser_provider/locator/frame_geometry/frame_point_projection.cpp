#include "browser_provider/locator/frame_geometry/frame_point_projection.hpp"

#include <algorithm>
#include <cmath>

namespace browser_provider {

namespace {

std::unexpected<BrowserProgramFailure> projectionFailure(const char* evidence) {
  return std::unexpected(BrowserProgramFailure::pageSnapshotInvalid("browser.page.domCUA", evidence));
}

bool isPlaceOnPage(double value) { return std::isfinite(value) && std::abs(value) <= kFramePointMaximumMagnitude; }

}  // namespace

std::expected<BrowserLocatorFramePoint, BrowserProgramFailure> projectPointIntoFrame(std::optional<double> width,
                                                                                     std::optional<double> height,
                                                                                     std::span<const double> quad,
                                                                                     BrowserLocatorFramePoint point) {
  if (quad.size() < 8 || !std::ranges::all_of(quad, isPlaceOnPage))
    return projectionFailure("frame-content-quad-invalid");
  BrowserLocatorFramePoint projected;
  if (!width || !height) {
    projected = {point.x + std::min({quad[0], quad[2], quad[4], quad[6]}),
                 point.y + std::min({quad[1], quad[3], quad[5], quad[7]})};
  } else if (std::isfinite(*width) && std::isfinite(*height) && *width > 0 && *height > 0) {
    const double across = point.x / *width;
    const double down = point.y / *height;
    projected = {quad[0] + across * (quad[2] - quad[0]) + down * (quad[6] - quad[0]),
                 quad[1] + across * (quad[3] - quad[1]) + down * (quad[7] - quad[1])};
  } else {
    return projectionFailure("frame-client-size-invalid");
  }
  if (!isPlaceOnPage(projected.x) || !isPlaceOnPage(projected.y))
    return projectionFailure("frame-projected-point-invalid");
  return projected;
}

}  // namespace browser_provider
