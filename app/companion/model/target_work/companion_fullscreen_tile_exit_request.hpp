#pragma once
// The coordinator's request that the presenter end the full-screen tile the panel shares with its target.
#include <chrono>

#include "app/shared_values/surface_command.hpp"
#include "app/shared_values/surface_directive_target.hpp"
#include "app/windows/observation_model/window_snapshot.hpp"

namespace wayfern {

struct CompanionFullscreenTileExitRequest {
  SurfaceID surfaceID;
  SurfaceTargetContextID targetContextID;
  WindowSnapshotToken snapshotToken;  // of the latest target snapshot
  // When the window server reported the geometry that led to the exit (the clock of window evidence).
  std::chrono::system_clock::time_point windowServerGeometryObservedAt;
  friend bool operator==(const CompanionFullscreenTileExitRequest&, const CompanionFullscreenTileExitRequest&) = default;
};

}  // namespace wayfern
