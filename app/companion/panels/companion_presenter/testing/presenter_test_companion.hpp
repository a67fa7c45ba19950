#pragma once
// For the presenter's display tests: one companion of a target window, as the coordinator has it: its
// activation context, its execution gate with revision 1 authorised, and the directives it would send.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "app/companion/model/gate/companion_attachment_execution_gate.hpp"
#include "app/companion/model/identity/companion_activation_context.hpp"
#include "app/companion/model/presentation/companion_directive_admission.hpp"
#include "app/companion/model/target_work/companion_fullscreen_tile_exit_request.hpp"

namespace wayfern::testing {

struct PresenterTestCompanion {
  PresenterTestCompanion(std::uint32_t window, std::int32_t processID)
      : context{{foundation::Uuid::random()}, SurfaceID::random(), {window, processID}},
        gate(std::make_shared<CompanionAttachmentExecutionGate>(
            CompanionAttachmentExecutionScope{context.surfaceID, context.targetContextID(), run, context.resolvedIdentity})) {
    authorize(1);
  }

  void authorize(std::uint64_t revision) {
    ASSERT_TRUE(gate->authorizeSnapshot(context.surfaceID, context.targetContextID(), token(revision)));
  }
  WindowSnapshotToken token(std::uint64_t revision) const { return {run, context.resolvedIdentity, revision, {1}}; }
  SurfaceCommandID command(std::uint64_t sequence) const { return {context.surfaceID, sequence}; }

  // Shows (or hides) the panel at `frame` above the target, for the target snapshot of `revision`.
  CompanionSurfaceDirective directive(std::uint64_t sequence, const AppKitGlobalRect& frame, bool visible = true,
                                      std::uint64_t revision = 1) const {
    WindowSnapshot snapshot = WindowSnapshot::initial(run, context.resolvedIdentity);
    snapshot.revision = revision;
    return {context.surfaceID,
            command(sequence),
            *CompanionWindowTarget::fromSnapshot(context, snapshot),
            visible ? SurfaceVisibility{SurfaceVisibility::visible{}}
                    : SurfaceVisibility{SurfaceVisibility::hidden{SurfaceHiddenReason::targetMinimized}},
            {frame},
            SurfaceLayerIntent::aboveTarget,
            SurfaceInteractionIntent::interactiveWithApplicationActivation};
  }
  CompanionFullscreenTileExitRequest exitRequest(std::uint64_t revision = 1) const {
    return {context.surfaceID, context.targetContextID(), token(revision), {}};
  }

  WindowObservationID run = WindowObservationID::random();
  CompanionActivationContext context;
  std::shared_ptr<CompanionAttachmentExecutionGate> gate;
};

}  // namespace wayfern::testing
