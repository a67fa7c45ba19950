#include "browser_provider/locator/frame_geometry/browser_locator_frame_geometry.hpp"

#include "browser_provider/locator/frame_geometry/frame_owner_measurement.hpp"
#include "browser_provider/locator/frame_scope/routing/frame_locator_failure.hpp"
#include "browser_provider/locator/frame_scope/verification/browser_locator_frame_verification.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;

constexpr const char* kAncestorChanged = "frame-locator-ancestor-geometry-changed-or-obscured";

// The frame whose document holds `entry`'s owner: the one before it, once its owner route was found.
const std::string& ownerDocumentFrame(const BrowserLocatorFrameScope& scope,
                                      const BrowserLocatorFrameScope::Entry& entry) {
  return scope.entries[*positionOfFrame(scope, entry.frameID) - 1].frameID;
}

}  // namespace

std::expected<BrowserLocatorFrameGeometry, Failure> BrowserLocatorFrameGeometry::capture(
    CorvaneZurireviDebuggerPageSession& session, const BrowserLocatorFrameScope& scope, BrowserLocatorFramePoint point,
    bool requireHit) {
  if (auto verified = resolveTargetFrame(session, scope); !verified)
    return std::unexpected(std::move(verified.error()));
  BrowserLocatorFrameGeometry geometry{scope, {}, point, requireHit};
  for (auto position = scope.entries.size(); position-- > 1;) {
    const auto& entry = scope.entries[position];
    if (!entry.ownerBackendNodeID) return staleFrameLocator("frame-locator-geometry-owner-missing");
    auto route = ownerRoute(session, scope, entry);
    if (!route) return std::unexpected(std::move(route.error()));
    auto measure =
        measureOwner(session, *entry.ownerBackendNodeID, std::nullopt, *route, ownerDocumentFrame(scope, entry));
    if (!measure) return std::unexpected(std::move(measure.error()));
    route = ownerRoute(session, scope, entry);
    if (!route) return std::unexpected(std::move(route.error()));
    auto quad = ownerContentQuad(session, *entry.ownerBackendNodeID, *route);
    if (!quad) return std::unexpected(std::move(quad.error()));
    // The quad spans the border box; the frame's own viewport starts past the border and the padding.
    const BrowserLocatorFramePoint inBox{geometry.point.x + measure->insetLeft, geometry.point.y + measure->insetTop};
    auto projected = projectPointIntoFrame(measure->width, measure->height, *quad, inBox);
    if (!projected) return std::unexpected(std::move(projected.error()));
    geometry.owners.push_back(
        {entry, *entry.ownerBackendNodeID, measure->width, measure->height, std::move(*quad), *projected,
         measure->insetLeft, measure->insetTop});
    geometry.point = *projected;
  }
  if (auto verified = verifyAncestors(session, geometry); !verified)
    return std::unexpected(std::move(verified.error()));
  return geometry;
}

std::expected<void, Failure> BrowserLocatorFrameGeometry::verifyAncestors(CorvaneZurireviDebuggerPageSession& session,
                                                                          const BrowserLocatorFrameGeometry& geometry) {
  if (auto verified = resolveTargetFrame(session, geometry.scope); !verified) {
    return std::unexpected(std::move(verified.error()));
  }
  for (const auto& owner : geometry.owners) {
    auto route = ownerRoute(session, geometry.scope, owner.entry);
    if (!route) return std::unexpected(std::move(route.error()));
    auto measure =
        measureOwner(session, owner.backend, owner.point, *route, ownerDocumentFrame(geometry.scope, owner.entry));
    if (!measure) return std::unexpected(std::move(measure.error()));
    // Exact: a frame that moved by any fraction of a pixel moves the point the input lands on.
    if (measure->width != owner.width || measure->height != owner.height || measure->insetLeft != owner.insetLeft ||
        measure->insetTop != owner.insetTop || (geometry.requireHit && !measure->hit)) {
      return staleFrameLocator(kAncestorChanged);
    }
    route = ownerRoute(session, geometry.scope, owner.entry);
    if (!route) return std::unexpected(std::move(route.error()));
    auto quad = ownerContentQuad(session, owner.backend, *route);
    if (!quad) return std::unexpected(std::move(quad.error()));
    if (*quad != owner.quad) return staleFrameLocator(kAncestorChanged);
  }
  return {};
}

}  // namespace browser_provider
