#pragma once
// Carrying a point from a frame's own viewport into its parent's, through the owner element's content
// quad (corners in DevTools order, so rotation, skew and scaling are followed) and client size. Failures
// are `pageSnapshotInvalid` of the component "browser.page.domCUA".
#include <expected>
#include <optional>
#include <span>

#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider {

// CSS pixels of one frame's viewport.
struct BrowserLocatorFramePoint {
  double x = 0;
  double y = 0;
  friend bool operator==(const BrowserLocatorFramePoint&, const BrowserLocatorFramePoint&) = default;
};

// Beyond this magnitude a coordinate is no place on a page.
inline constexpr double kFramePointMaximumMagnitude = 1e9;

// With both sizes, P1 + (x / width)(P2 - P1) + (y / height)(P4 - P1); without one, the point moved by the
// quad's smallest x and y.
std::expected<BrowserLocatorFramePoint, BrowserProgramFailure> projectPointIntoFrame(std::optional<double> width,
                                                                                     std::optional<double> height,
                                                                                     std::span<const double> quad,
                                                                                     BrowserLocatorFramePoint point);

}  // namespace browser_provider
