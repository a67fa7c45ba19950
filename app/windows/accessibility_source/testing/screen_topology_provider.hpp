#pragma once
// For tests: the desktop topology of a desktop's screens, validated by the screen topology provider and
// handed to the window model as its own topology value.
#include "app/windows/observation_sources/observation_source_interfaces.hpp"
#include "platform/desktop/topology/ns_screen_desktop_topology_provider.hpp"

namespace wayfern::testing {

class ScreenTopologyProvider final : public DesktopTopologyProviding {
 public:
  explicit ScreenTopologyProvider(platform::DisplayScreens& screens) : provider_(screens) {}

  std::expected<DesktopTopology, DisplayTopologyError> currentTopology() override {
    auto reading = provider_.currentTopology();
    if (!reading) return std::unexpected(modelError(reading.error()));
    DesktopTopology topology{{reading->primaryDisplayID, reading->topLeftReferenceMaxY}, {}};
    for (const auto& display : reading->displays) {
      topology.displays.push_back({display.displayID, {rect(display.frame)}, {rect(display.visibleFrame)}});
    }
    return topology;
  }

 private:
  static GeometryRect rect(const platform::DesktopRect& rect) { return {rect.x, rect.y, rect.width, rect.height}; }
  static DisplayTopologyError modelError(const platform::DisplayTopologyError& error) {
    using Kind = platform::DisplayTopologyError::Kind;
    switch (error.kind) {
      case Kind::displayIdentifierUnavailable:
        return DisplayTopologyError::displayIdentifierUnavailable{static_cast<int>(error.screenIndex)};
      case Kind::duplicateDisplayIdentifier:
        return DisplayTopologyError::duplicateDisplayIdentifier{error.displayID};
      case Kind::primaryDisplayMissing:
        return DisplayTopologyError::primaryDisplayMissing{error.displayID};
      case Kind::invalidPrimaryDisplayOrigin:
        return DisplayTopologyError::invalidPrimaryDisplayOrigin{error.displayID};
      case Kind::invalidDisplayFrame:
        return DisplayTopologyError::invalidDisplayFrame{error.displayID};
      case Kind::visibleFrameOutsideDisplay:
        return DisplayTopologyError::visibleFrameOutsideDisplay{error.displayID};
      case Kind::noDisplays:
        break;
    }
    return DisplayTopologyError::noDisplays{};
  }

  platform::NSScreenDesktopTopologyProvider provider_;
};

}  // namespace wayfern::testing
