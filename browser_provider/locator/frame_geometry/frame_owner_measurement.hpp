#pragma once
// One frame owner element as its parent document lays it out: border-box size and insets, whether it is uncovered at a
// point, and its single content quad. Failures are stale references with a "frame-locator-" reason.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "browser_provider/locator/frame_geometry/frame_point_projection.hpp"
#include "browser_provider/locator/frame_scope/routing/browser_locator_frame_routing.hpp"

namespace browser_provider {

struct BrowserLocatorFrameOwnerMeasure {
  // The owner's border box, which its content quad spans.
  double width = 0;
  double height = 0;
  bool hit = false;
  // Where the frame's viewport starts inside the border box: the owner's border and padding.
  double insetLeft = 0;
  double insetTop = 0;
};

// Measured in the locator world of the owner's document, the frame `ownerDocumentFrameID`, where the page's
// scripts cannot change what the DOM reports. The owner's remote object is released on every way out, also
// when the measurement failed.
std::expected<BrowserLocatorFrameOwnerMeasure, BrowserProgramFailure> measureOwner(
    CorvaneZurireviDebuggerPageSession& session, std::int64_t ownerBackendNodeID,
    std::optional<BrowserLocatorFramePoint> point, const BrowserLocatorFrameRoute& route,
    const std::string& ownerDocumentFrameID);

// Exactly one quad of 8 finite numbers; an owner broken into several boxes is refused.
std::expected<std::vector<double>, BrowserProgramFailure> ownerContentQuad(CorvaneZurireviDebuggerPageSession& session,
                                                                           std::int64_t ownerBackendNodeID,
                                                                           const BrowserLocatorFrameRoute& route);

}  // namespace browser_provider
