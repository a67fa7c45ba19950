#include "app/companion/mascot_presentation/mascot_overlay_layout_inputs.hpp"

#include <algorithm>
#include <utility>

namespace wayfern {

namespace {

using CoordinatorFailure = MascotPresentationCoordinatorFailure;
using LayoutFailure = MascotOverlayLayoutFailure;

// The first display of each frame, in topology order, among those `select` takes.
template <class Select>
std::vector<const DisplayGeometry*> distinctDisplays(const DesktopTopology& topology, Select select) {
  std::vector<const DisplayGeometry*> chosen;
  for (const DisplayGeometry& display : topology.displays) {
    if (!select(display)) continue;
    const bool mirrored =
        std::ranges::any_of(chosen, [&](const DisplayGeometry* earlier) { return earlier->frame == display.frame; });
    if (!mirrored) chosen.push_back(&display);
  }
  return chosen;
}

// Whether `topEdge` reaches into `display` along its top edge.
bool touches(const GeometryRect& topEdge, const GeometryRect& display) {
  return topEdge.maxY() > display.minY() && topEdge.maxY() <= display.maxY() && topEdge.maxX() > display.minX() &&
         topEdge.minX() < display.maxX();
}

}  // namespace

std::expected<bool, MascotPresentationCoordinatorFailure> targetIsFullscreen(const WindowSnapshot& snapshot) {
  using Fact = WindowFact<WindowFullscreen>;
  return std::visit(CaseVisitor{
                        [](const Fact::known& known) -> std::expected<bool, CoordinatorFailure> {
                          return known.candidate.value == WindowFullscreen::fullscreen;
                        },
                        [&](const Fact::conflicted& conflicted) -> std::expected<bool, CoordinatorFailure> {
                          return std::unexpected(CoordinatorFailure::presentDecisionFullscreenConflict{
                              snapshot.identity, snapshot.revision, conflicted.candidates});
                        },
                        [&](const Fact::unavailable& unavailable) -> std::expected<bool, CoordinatorFailure> {
                          return std::unexpected(CoordinatorFailure::presentDecisionFullscreenUnavailable{
                              snapshot.identity, snapshot.revision, unavailable.reason, unavailable.evidence});
                        },
                    },
                    snapshot.fullscreen.value);
}

std::expected<MascotOverlayTopEdge, MascotOverlayLayoutFailure> overlayTopEdgeFrame(
    bool isFullscreen, const MascotPresentationTarget& target) {
  const GeometryRect& window = target.geometry.value.frame.rawValue;
  if (!isFullscreen) return MascotOverlayTopEdge{{window}, MascotOverlayTargetTopEdgeSource::windowFrame};
  using Resolution = MascotFullscreenWindowFrameResolution;
  if (const auto* unavailable = std::get_if<Resolution::unavailable>(&target.fullscreenWindowFrame.value)) {
    return std::unexpected(LayoutFailure::fullscreenWindowFrameUnavailable{unavailable->failure});
  }
  const MascotFullscreenWindowFrameExtensions& grown =
      std::get<Resolution::resolved>(target.fullscreenWindowFrame.value).frame.extensionsFromSeed;
  const GeometryRect frame{window.minX() - grown.left, window.minY() - grown.bottom,
                           grown.left + window.standardizedWidth() + grown.right,
                           grown.bottom + window.standardizedHeight() + grown.top};
  return MascotOverlayTopEdge{{frame}, MascotOverlayTargetTopEdgeSource::fullscreenWindowFrame};
}

std::optional<DisplayGeometry> displayOfTopEdge(const DesktopTopology& topology, const AppKitGlobalRect& topEdge) {
  const GeometryRect& edge = topEdge.rawValue;
  const GeometryPoint anchor = edge.topRightAnchor();
  const auto holding = distinctDisplays(
      topology, [&](const DisplayGeometry& display) { return display.frame.rawValue.containsPoint(anchor); });
  if (holding.size() == 1) return *holding.front();
  // No display holds the anchor (or overlapping displays of different frames do): the largest share.
  double largest = 0;
  for (const DisplayGeometry& display : topology.displays) {
    largest = std::max(largest, edge.intersectionArea(display.frame.rawValue));
  }
  if (!(largest > 0)) return std::nullopt;
  const auto sharing = distinctDisplays(topology, [&](const DisplayGeometry& display) {
    return edge.intersectionArea(display.frame.rawValue) == largest;
  });
  if (sharing.size() == 1) return *sharing.front();
  return std::nullopt;
}

std::expected<DisplayGeometry, MascotOverlayLayoutFailure> overlayDisplay(
    const MascotPresentationTarget& target, const AppKitGlobalRect& topEdge,
    WindowManagedDisplayProviding& managedDisplays, DesktopTopologyProviding& topologies) {
  // Asked first: it is what tells a window that went away or changed hands.
  const auto managedID = managedDisplays.managedDisplayID(target.snapshotToken.identity);
  if (!managedID) return std::unexpected(LayoutFailure::managedDisplay{managedID.error()});
  const auto topology = topologies.currentTopology();
  if (!topology) return std::unexpected(LayoutFailure::desktopTopology{topology.error()});
  std::optional<DisplayGeometry> display = displayOfTopEdge(*topology, topEdge);
  if (!display) {
    const auto named = std::ranges::find(topology->displays, *managedID, &DisplayGeometry::displayID);
    if (named == topology->displays.end()) {
      return std::unexpected(
          LayoutFailure::managedDisplay{WindowManagedDisplayFailure::displayNotInTopology{*managedID}});
    }
    display = *named;
  }
  if (!touches(topEdge.rawValue, display->frame.rawValue)) {
    return std::unexpected(LayoutFailure::topEdgeOutsideManagedDisplay{display->displayID, topEdge});
  }
  return *display;
}

std::expected<MascotOverlayLayoutRequest, MascotOverlayLayoutFailure> overlayLayoutRequest(
    bool isFullscreen, const MascotPresentationTarget& target, bool appearanceHasTopEdgeImage,
    WindowManagedDisplayProviding& managedDisplays, DesktopTopologyProviding& topologies) {
  auto topEdge = overlayTopEdgeFrame(isFullscreen, target);
  if (!topEdge) return std::unexpected(std::move(topEdge).error());
  auto display = overlayDisplay(target, topEdge->frame, managedDisplays, topologies);
  if (!display) return std::unexpected(std::move(display).error());
  return MascotOverlayLayoutRequest{target.geometry.value, std::move(*display), topEdge->source,
                                    appearanceHasTopEdgeImage, topEdge->frame};
}

std::vector<WindowEvidence> overlayLayoutFailureEvidence(const MascotOverlayLayoutFailure& failure,
                                                         const MascotPresentationTarget& target) {
  if (std::holds_alternative<MascotOverlayLayoutFailure::fullscreenWindowFrameUnavailable>(failure.value)) {
    return target.evidence.evidenceList();
  }
  return target.geometry.evidence;
}

}  // namespace wayfern
