#include "platform/desktop/topology/ns_screen_desktop_topology_provider.hpp"

#include <cmath>
#include <unordered_set>

namespace platform {
namespace {

using TopologyKind = DisplayTopologyError::Kind;

bool hasPositiveExtent(double extent) { return std::abs(extent) > 0; }  // false for NaN too

std::expected<DisplayGeometryReading, DisplayTopologyError> displayGeometryOf(const ScreenDescription& screen,
                                                                              std::uint64_t index) {
  if (!screen.screenNumber || !screen.screenNumber->isNumber()) {
    return std::unexpected(DisplayTopologyError::atScreen(index));
  }
  // The number's unsigned 32-bit value, as the platform's number objects give it.
  const auto displayID = static_cast<std::uint32_t>(screen.screenNumber->integerValue().value_or(0));
  if (!hasPositiveExtent(screen.frame.width) || !hasPositiveExtent(screen.frame.height)) {
    return std::unexpected(DisplayTopologyError::ofDisplay(TopologyKind::invalidDisplayFrame, displayID));
  }
  if (!screen.frame.contains(screen.visibleFrame)) {
    return std::unexpected(DisplayTopologyError::ofDisplay(TopologyKind::visibleFrameOutsideDisplay, displayID));
  }
  return DisplayGeometryReading{displayID, screen.frame, screen.visibleFrame};
}

}  // namespace

std::expected<DesktopTopologyReading, DisplayTopologyError> NSScreenDesktopTopologyProvider::currentTopology() const {
  const auto screens = screens_.screens();
  if (screens.empty()) return std::unexpected(DisplayTopologyError{TopologyKind::noDisplays});

  DesktopTopologyReading topology;
  for (std::uint64_t index = 0; index < screens.size(); ++index) {
    auto geometry = displayGeometryOf(screens[index], index);
    if (!geometry) return std::unexpected(geometry.error());
    topology.displays.push_back(*geometry);
  }

  std::unordered_set<std::uint32_t> seen;
  for (const auto& display : topology.displays) {
    if (!seen.insert(display.displayID).second) {
      return std::unexpected(
          DisplayTopologyError::ofDisplay(TopologyKind::duplicateDisplayIdentifier, display.displayID));
    }
  }

  const std::uint32_t mainID = screens_.mainDisplayID();
  const DisplayGeometryReading* primary = nullptr;
  for (const auto& display : topology.displays) {
    if (display.displayID == mainID) {
      primary = &display;
      break;
    }
  }
  if (primary == nullptr) {
    return std::unexpected(DisplayTopologyError::ofDisplay(TopologyKind::primaryDisplayMissing, mainID));
  }
  if (primary->frame.x != 0 || primary->frame.y != 0) {
    return std::unexpected(DisplayTopologyError::ofDisplay(TopologyKind::invalidPrimaryDisplayOrigin, mainID));
  }
  topology.primaryDisplayID = mainID;
  topology.topLeftReferenceMaxY = primary->frame.maxY();
  return topology;
}

}  // namespace platform
