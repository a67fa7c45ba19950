#include "app/windows/observation_model/desktop_topology.hpp"

#include <algorithm>
#include <unordered_set>

namespace wayfern {

namespace {

bool screenFrameHasPositiveSize(const AppKitGlobalRect& rect) {
  return rect.rawValue.width > 0 && rect.rawValue.height > 0;
}

std::vector<std::uint32_t> sortedDisplayIDs(const std::vector<const DisplayGeometry*>& displays) {
  std::vector<std::uint32_t> identifiers;
  for (const DisplayGeometry* display : displays) identifiers.push_back(display->displayID);
  std::ranges::sort(identifiers);
  return identifiers;
}

}  // namespace

std::expected<DesktopTopology, DisplayTopologyError> buildDesktopTopology(std::span<const ScreenDescription> screens,
                                                                          std::uint32_t mainDisplayID) {
  if (screens.empty()) return std::unexpected(DisplayTopologyError::noDisplays{});
  std::vector<DisplayGeometry> displays;
  for (std::size_t index = 0; index < screens.size(); ++index) {
    const ScreenDescription& screen = screens[index];
    if (!screen.displayID) {
      return std::unexpected(DisplayTopologyError::displayIdentifierUnavailable{static_cast<int>(index)});
    }
    if (!screenFrameHasPositiveSize(screen.frame))
      return std::unexpected(DisplayTopologyError::invalidDisplayFrame{*screen.displayID});
    if (!screen.frame.rawValue.containsRect(screen.visibleFrame.rawValue)) {
      return std::unexpected(DisplayTopologyError::visibleFrameOutsideDisplay{*screen.displayID});
    }
    displays.push_back({*screen.displayID, screen.frame, screen.visibleFrame});
  }
  std::unordered_set<std::uint32_t> seen;
  for (const DisplayGeometry& display : displays) {
    if (!seen.insert(display.displayID).second) {
      return std::unexpected(DisplayTopologyError::duplicateDisplayIdentifier{display.displayID});
    }
  }
  const auto primary = std::ranges::find(displays, mainDisplayID, &DisplayGeometry::displayID);
  if (primary == displays.end()) return std::unexpected(DisplayTopologyError::primaryDisplayMissing{mainDisplayID});
  if (primary->frame.rawValue.x != 0 || primary->frame.rawValue.y != 0) {
    return std::unexpected(DisplayTopologyError::invalidPrimaryDisplayOrigin{mainDisplayID});
  }
  const DesktopCoordinateSystem coordinateSystem{mainDisplayID, primary->frame.rawValue.maxY()};
  return DesktopTopology{coordinateSystem, std::move(displays)};
}

std::expected<DisplayGeometry, DisplaySelectionError> selectDisplayByIntersection(const DesktopTopology& topology,
                                                                                  const AppKitGlobalRect& frame) {
  if (topology.displays.empty()) return std::unexpected(DisplaySelectionError::noDisplays{});
  std::vector<double> areas;
  double largest = 0;
  for (const DisplayGeometry& display : topology.displays) {
    const double area = frame.rawValue.intersectionArea(display.frame.rawValue);
    areas.push_back(area);
    if (area > largest) largest = area;
  }
  if (!(largest > 0)) return std::unexpected(DisplaySelectionError::frameOutsideDisplays{frame});
  std::vector<const DisplayGeometry*> tied;
  for (std::size_t index = 0; index < areas.size(); ++index) {
    if (areas[index] == largest) tied.push_back(&topology.displays[index]);
  }
  if (tied.size() == 1) return *tied.front();
  const GeometryPoint anchor = frame.rawValue.topRightAnchor();
  const DisplayGeometry* holding = nullptr;
  int holdingCount = 0;
  for (const DisplayGeometry* display : tied) {
    if (display->frame.rawValue.containsPoint(anchor)) {
      holding = display;
      ++holdingCount;
    }
  }
  if (holdingCount == 1) return *holding;
  return std::unexpected(DisplaySelectionError::ambiguousIntersection{frame, sortedDisplayIDs(tied)});
}

std::expected<DisplayGeometry, DisplaySelectionError> selectDisplayByTopRightAnchor(const DesktopTopology& topology,
                                                                                    const AppKitGlobalRect& frame) {
  if (topology.displays.empty()) return std::unexpected(DisplaySelectionError::noDisplays{});
  const GeometryPoint anchor = frame.rawValue.topRightAnchor();
  std::vector<const DisplayGeometry*> holding;
  for (const DisplayGeometry& display : topology.displays) {
    if (display.frame.rawValue.containsPoint(anchor)) holding.push_back(&display);
  }
  if (holding.empty()) return std::unexpected(DisplaySelectionError::topRightAnchorOutsideDisplays{frame, anchor});
  if (holding.size() == 1) return *holding.front();
  return std::unexpected(DisplaySelectionError::ambiguousTopRightAnchor{frame, anchor, sortedDisplayIDs(holding)});
}

}  // namespace wayfern
