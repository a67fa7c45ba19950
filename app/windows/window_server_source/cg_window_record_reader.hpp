#pragma once
// CGWindowRecordReader: a record's top-left bounds normalized against the desktop topology into a
// geometry in bottom-left coordinates. Never fails: unusable bounds become the reading `unavailable`.
#include "app/windows/observation_model/desktop_topology.hpp"
#include "app/windows/observation_model/global_coordinates.hpp"
#include "app/windows/window_server_source/window_server_records.hpp"

namespace wayfern {

class CGWindowRecordReader {
 public:
  WindowServerGeometryReading readGeometry(const GeometryRect& rawBounds, const DesktopTopology& topology) const;
};

}  // namespace wayfern
