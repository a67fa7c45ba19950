#pragma once
// What the window server says of one window, decoded and checked against the identity asked for: the
// raw record, the geometry read from its bounds, and the samples the source forms from them.
#include <cstdint>
#include <variant>

#include "app/windows/observation_model/global_coordinates.hpp"
#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/window_evidence.hpp"
#include "app/windows/observation_model/window_geometry.hpp"
#include "app/windows/observation_model/window_identity.hpp"
#include "app/windows/observation_model/window_source_unavailability_reason.hpp"

namespace wayfern {

struct WindowServerVisibilityReading {
  OBSERVATION_CASE(available, bool isOnScreen = false;);
  // The record carried no on-screen flag; the field is always `isOnScreen`.
  OBSERVATION_CASE(unavailable, WindowServerRecordField field = WindowServerRecordField::isOnScreen;);
  OBSERVATION_CASES(WindowServerVisibilityReading, available, unavailable);
};

struct WindowServerRawRecord {
  // Top-left window-server coordinates, as returned.
  GeometryRect bounds;
  std::int64_t layer = 0;
  WindowServerVisibilityReading visibility;
  // An iconified window keeps its record: the window server then says it is minimised, not live.
  bool isMinimized = false;
  friend bool operator==(const WindowServerRawRecord&, const WindowServerRawRecord&) = default;
};

struct CGWindowInfoQueryResult {
  OBSERVATION_CASE(record, WindowServerRawRecord value;);
  // No record: how a closed window shows.
  OBSERVATION_CASE(missing, );
  OBSERVATION_CASES(CGWindowInfoQueryResult, record, missing);
};

struct WindowServerGeometryReading {
  OBSERVATION_CASE(available, WindowGeometry geometry;);
  OBSERVATION_CASE(unavailable, WindowGeometryNormalizationError error;);
  OBSERVATION_CASES(WindowServerGeometryReading, available, unavailable);
};

struct WindowServerRecordSample {
  WindowIdentity identity;
  GeometryRect rawBounds;
  WindowServerGeometryReading geometry;
  WindowEvidence evidence;
  std::int64_t layer = 0;
  WindowServerVisibilityReading visibility;
  bool isMinimized = false;
};

struct WindowServerMissingSample {
  WindowIdentity identity;
  WindowEvidence evidence;
};

using WindowServerObservationSample = std::variant<WindowServerRecordSample, WindowServerMissingSample>;

// Fresh provisional window-server evidence stamped `observedAt`.
WindowEvidence windowServerEvidence(std::chrono::system_clock::time_point observedAt);

}  // namespace wayfern
