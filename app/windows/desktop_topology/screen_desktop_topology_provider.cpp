#include "app/windows/desktop_topology/screen_desktop_topology_provider.hpp"

#include "platform/desktop/topology/ns_screen_desktop_topology_provider.hpp"

namespace wayfern {
namespace {

DisplayTopologyError topologyErrorOf(const platform::DisplayTopologyError& error) {
  using Kind = platform::DisplayTopologyError::Kind;
  switch (error.kind) {
    case Kind::displayIdentifierUnavailable:
      return DisplayTopologyError::displayIdentifierUnavailable{static_cast<int>(error.screenIndex)};
    case Kind::duplicateDisplayIdentifier: return DisplayTopologyError::duplicateDisplayIdentifier{error.displayID};
    case Kind::primaryDisplayMissing: return DisplayTopologyError::primaryDisplayMissing{error.displayID};
    case Kind::invalidPrimaryDisplayOrigin: return DisplayTopologyError::invalidPrimaryDisplayOrigin{error.displayID};
    case Kind::invalidDisplayFrame: return DisplayTopologyError::invalidDisplayFrame{error.displayID};
    case Kind::visibleFrameOutsideDisplay: return DisplayTopologyError::visibleFrameOutsideDisplay{error.displayID};
    case Kind::noDisplays: break;
  }
  return DisplayTopologyError::noDisplays{};
}

AppKitGlobalRect globalRectOf(const platform::DesktopRect& rect) {
  return {{rect.x, rect.y, rect.width, rect.height}};
}

}  // namespace

std::expected<DesktopTopology, DisplayTopologyError> ScreenDesktopTopologyProvider::currentTopology() {
  const auto reading = platform::NSScreenDesktopTopologyProvider(*screens_).currentTopology();
  if (!reading) return std::unexpected(topologyErrorOf(reading.error()));
  DesktopTopology topology{{reading->primaryDisplayID, reading->topLeftReferenceMaxY}, {}};
  topology.displays.reserve(reading->displays.size());
  for (const auto& display : reading->displays) {
    topology.displays.push_back({display.displayID, globalRectOf(display.frame), globalRectOf(display.visibleFrame)});
  }
  return topology;
}

}  // namespace wayfern
