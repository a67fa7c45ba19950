#pragma once
// One move or resize of the target window that the coordinator asks of the target window operator, the
// acknowledgement the operator returns, and the coordinator's checks of that acknowledgement and of the
// later snapshots that should show the change. Frames are in global coordinates, origin bottom left.
#include <expected>

#include "app/companion/model/target_work/companion_target_window_geometry_intent.hpp"
#include "app/companion/model/target_work/companion_target_window_geometry_operation_failure.hpp"
#include "app/companion/model/target_work/companion_target_window_operation_id.hpp"
#include "app/shared_values/surface_command.hpp"
#include "app/shared_values/surface_directive_target.hpp"
#include "app/windows/observation_model/global_coordinates.hpp"
#include "app/windows/observation_model/window_snapshot.hpp"

namespace wayfern {

struct CompanionTargetWindowGeometryOperation {
  CompanionTargetWindowOperationID id;
  SurfaceID surfaceID;
  SurfaceTargetContextID targetContextID;
  WindowSnapshotToken snapshotToken;  // of the snapshot the frames were computed from
  AppKitGlobalRect expectedFrame;     // what the coordinator believes the target's frame to be
  AppKitGlobalRect requestedFrame;
  CompanionTargetWindowGeometryIntent intent = CompanionTargetWindowGeometryIntent::reserveWidth;
  friend bool operator==(const CompanionTargetWindowGeometryOperation&,
                         const CompanionTargetWindowGeometryOperation&) = default;
};

struct CompanionTargetWindowGeometryAcknowledgement {
  CompanionTargetWindowOperationID operationID;
  WindowObservationID observationID;
  WindowIdentity identity;
  WindowGeometryRevision baselineGeometryRevision;  // the operation token's geometry revision
  AppKitGlobalRect appliedFrame;                    // read back after the write

  // Built by the operator from what it did: the operation's names and the frame it read back.
  static CompanionTargetWindowGeometryAcknowledgement answering(const CompanionTargetWindowGeometryOperation& operation,
                                                                const AppKitGlobalRect& appliedFrame);

  // That this acknowledges `operation` for the snapshot it was computed from: operation ID, observation,
  // window, baseline geometry revision, in that order.
  std::expected<void, CompanionTargetWindowGeometryAcknowledgementFailure> validate(
      const CompanionTargetWindowGeometryOperation& operation) const;

  // Whether a later snapshot of the target has seen a geometry change since the baseline; a snapshot of
  // another observation or window, or with an older geometry revision, does not answer this acknowledgement.
  std::expected<bool, CompanionTargetWindowGeometryObservationFailure> validateObservation(
      const WindowSnapshot& snapshot) const;

  friend bool operator==(const CompanionTargetWindowGeometryAcknowledgement&,
                         const CompanionTargetWindowGeometryAcknowledgement&) = default;
};

}  // namespace wayfern
