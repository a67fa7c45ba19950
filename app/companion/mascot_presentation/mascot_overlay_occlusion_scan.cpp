#include "app/companion/mascot_presentation/mascot_overlay_occlusion_scan.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace wayfern {

namespace {

constexpr double kDisplayTolerance = 1;
constexpr double kFloatingStripHeight = 48;
constexpr double kCoreInsetShare = 0.25;
constexpr double kLargestCoreInset = 12;

// The target and the members of its full-screen group.
std::unordered_set<WindowIdentity> targetIdentities(const MascotPresentationTarget& target) {
  std::unordered_set<WindowIdentity> identities{target.snapshotToken.identity};
  using Resolution = MascotFullscreenWindowFrameResolution;
  if (const auto* resolved = std::get_if<Resolution::resolved>(&target.fullscreenWindowFrame.value)) {
    identities.insert(resolved->frame.memberIdentities.begin(), resolved->frame.memberIdentities.end());
  }
  return identities;
}

// Neither null (disjoint) nor empty (only touching).
std::optional<GeometryRect> sharedArea(const GeometryRect& a, const GeometryRect& b) {
  const auto shared = a.intersection(b);
  if (!shared || !(shared->width > 0) || !(shared->height > 0)) return std::nullopt;
  return shared;
}

GeometryRect coreOf(const GeometryRect& overlay) {
  const double inset = std::min(kCoreInsetShare * std::min(overlay.standardizedWidth(), overlay.standardizedHeight()),
                                kLargestCoreInset);
  return {overlay.minX() + inset, overlay.minY() + inset, overlay.standardizedWidth() - 2 * inset,
          overlay.standardizedHeight() - 2 * inset};
}

bool matchesWithinTolerance(const GeometryRect& a, const GeometryRect& b) {
  return std::fabs(a.minX() - b.minX()) <= kDisplayTolerance && std::fabs(a.minY() - b.minY()) <= kDisplayTolerance &&
         std::fabs(a.standardizedWidth() - b.standardizedWidth()) <= kDisplayTolerance &&
         std::fabs(a.standardizedHeight() - b.standardizedHeight()) <= kDisplayTolerance;
}

// A panel floating above the normal windows that is large enough to hide the figure: not a strip, not a
// screen-sized shield, not partly off the desktop.
bool isLargeFloatingWindow(const GeometryRect& frame, const DesktopTopology& topology, double overlayHeight) {
  const auto inside = std::ranges::any_of(topology.displays, [&](const DisplayGeometry& display) {
    const GeometryRect& d = display.frame.rawValue;
    const GeometryRect grown{d.minX() - kDisplayTolerance, d.minY() - kDisplayTolerance,
                             d.standardizedWidth() + 2 * kDisplayTolerance,
                             d.standardizedHeight() + 2 * kDisplayTolerance};
    return grown.containsRect(frame);
  });
  if (!inside) return false;
  const auto displaySized = std::ranges::any_of(topology.displays, [&](const DisplayGeometry& display) {
    return matchesWithinTolerance(frame, display.frame.rawValue);
  });
  if (displaySized) return false;
  return frame.standardizedHeight() > std::max(kFloatingStripHeight, overlayHeight);
}

bool isOwnAttachedSurface(const MascotOverlayOcclusionScanRules& rules, WindowIdentity identity) {
  if (rules.ownedWindows.processID() != identity.processID) return false;
  const auto kind = rules.ownedWindows.classify(identity);
  return kind.has_value() && kind->has_value();
}

// Whether the candidate's process and layer let it occlude at all.
bool mayOcclude(const MascotOverlayOcclusionScanRules& rules, const OnScreenWindowCandidate& candidate,
                const GeometryRect& frame, const DesktopTopology& topology, double overlayHeight) {
  if (candidate.identity.processID == rules.wayfernProcessID) {
    if (isOwnAttachedSurface(rules, candidate.identity)) return false;
    return candidate.layer == rules.normalWindowLayer;
  }
  if (candidate.layer == rules.normalWindowLayer) return true;
  return isLargeFloatingWindow(frame, topology, overlayHeight);
}

}  // namespace

std::expected<MascotOverlayOcclusionScan, MascotOverlayOcclusionFailure> scanOverlayOcclusion(
    const MascotOverlayOcclusionScanRules& rules, const MascotOverlayOcclusionProposal& proposal,
    const OnScreenWindowOrderSnapshot& order, const DesktopTopology& topology) {
  const std::unordered_set<WindowIdentity> targets = targetIdentities(proposal.target);
  const WindowIdentity targetIdentity = proposal.target.snapshotToken.identity;
  std::optional<int> targetOrderIndex;
  for (const OnScreenWindowCandidate& candidate : order.candidates) {
    if (!targets.contains(candidate.identity)) continue;
    targetOrderIndex = std::min(targetOrderIndex.value_or(candidate.orderIndex), candidate.orderIndex);
  }
  if (!targetOrderIndex) return std::unexpected(MascotOverlayOcclusionFailure::targetWindowNotOrdered{targetIdentity});

  const AppKitGlobalRect overlayFrame = proposal.layoutOutput.layout.frame;
  const GeometryRect& overlay = overlayFrame.rawValue;
  const GeometryRect core = coreOf(overlay);
  MascotOverlayOcclusionScan scan{targetIdentity, *targetOrderIndex, overlayFrame, {}, std::nullopt};
  for (const OnScreenWindowCandidate& candidate : order.candidates) {
    if (candidate.orderIndex >= *targetOrderIndex || targets.contains(candidate.identity)) continue;
    if (!candidate.isOnScreen || !(candidate.alpha > 0)) continue;
    if (!(candidate.frame.rect.width > 0) || !(candidate.frame.rect.height > 0)) continue;
    const auto frame = toAppKitGlobalRect(candidate.frame, topology.coordinateSystem.topLeftReferenceMaxY);
    if (!frame) {
      scan.stoppedBy = MascotOverlayOcclusionFailure::geometry{candidate.identity, frame.error()};
      break;
    }
    if (!mayOcclude(rules, candidate, frame->rawValue, topology, overlay.standardizedHeight())) continue;
    const auto intersection = sharedArea(overlay, frame->rawValue);
    if (!intersection || !sharedArea(core, frame->rawValue)) continue;
    scan.covering.push_back({candidate.identity, candidate.orderIndex, *frame, {*intersection}});
  }
  return scan;
}

}  // namespace wayfern
