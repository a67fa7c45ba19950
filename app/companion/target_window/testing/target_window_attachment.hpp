#pragma once
// One companion attachment to a target window for the target-window tests: its gate, with the
// snapshot authorised, and the operations and requests stamped with its scope.
#include <memory>

#include "app/companion/model/gate/companion_attachment_execution_gate.hpp"
#include "app/companion/model/target_work/companion_target_activation.hpp"
#include "app/companion/model/target_work/companion_target_window_geometry_operation.hpp"

namespace wayfern::target_window_testing {

inline AppKitGlobalRect rect(double x, double y, double width, double height) { return {{x, y, width, height}}; }

struct TargetWindowAttachment {
  explicit TargetWindowAttachment(WindowIdentity identity)
      : token{WindowObservationID::random(), identity, 3, {2}},
        gate(std::make_shared<CompanionAttachmentExecutionGate>(
            CompanionAttachmentExecutionScope{surfaceID, contextID, token.observationID, identity})) {
    (void)gate->authorizeSnapshot(surfaceID, contextID, token);
  }

  CompanionTargetWindowGeometryOperation operation(CompanionTargetWindowGeometryIntent intent,
                                                   AppKitGlobalRect expected, AppKitGlobalRect requested) const {
    return {CompanionTargetWindowOperationID::random(), surfaceID, contextID, token, expected, requested, intent};
  }
  CompanionTargetActivationRequest activation() const {
    return {CompanionTargetActivationRequestID::random(), surfaceID, contextID, token};
  }

  SurfaceID surfaceID = SurfaceID::random();
  SurfaceTargetContextID contextID{foundation::Uuid::random(), foundation::Uuid::random()};
  WindowSnapshotToken token;
  std::shared_ptr<CompanionAttachmentExecutionGate> gate;
};

}  // namespace wayfern::target_window_testing
