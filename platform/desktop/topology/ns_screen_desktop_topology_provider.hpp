#pragma once
// NSScreenDesktopTopologyProvider: reads the screens afresh on every call and validates them into a
// desktop topology. Keeps no state of its own; main context.
#include <expected>

#include "platform/desktop/display_screens.hpp"
#include "platform/desktop/topology/desktop_topology_reading.hpp"
#include "platform/desktop/topology/display_topology_error.hpp"

namespace platform {

class NSScreenDesktopTopologyProvider {
 public:
  explicit NSScreenDesktopTopologyProvider(DisplayScreens& screens) : screens_(screens) {}

  std::expected<DesktopTopologyReading, DisplayTopologyError> currentTopology() const;

 private:
  DisplayScreens& screens_;
};

}  // namespace platform
