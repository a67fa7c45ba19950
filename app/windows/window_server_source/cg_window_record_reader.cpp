#include "app/windows/window_server_source/cg_window_record_reader.hpp"

namespace wayfern {

WindowServerGeometryReading CGWindowRecordReader::readGeometry(const GeometryRect& rawBounds,
                                                               const DesktopTopology& topology) const {
  auto geometry = normalizeWindowFrame({rawBounds, WindowCoordinateSpace::windowServerGlobalTopLeft}, topology);
  if (!geometry) return WindowServerGeometryReading::unavailable{std::move(geometry).error()};
  return WindowServerGeometryReading::available{std::move(*geometry)};
}

}  // namespace wayfern
