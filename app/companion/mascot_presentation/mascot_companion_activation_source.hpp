#pragma once
// What the companion opens or closes for when the user acts through the mascot: the window the mascot
// stands on, with exactly the snapshot its target was made from. While the mascot is shown that is the
// visible directive's target; while it stands aside (full screen, reclining pose) the target the
// surface last accepted. Anything less consistent is refused with the reason.
#include <expected>
#include <optional>
#include <variant>

#include "app/companion/mascot_presentation/mascot_conditional_visibility.hpp"
#include "app/companion/mascot_presentation/mascot_surface_model.hpp"
#include "app/companion/mascot_target_resolution/mascot_presentation_target.hpp"
#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/window_snapshot.hpp"

namespace wayfern {

// `snapshot`'s token is `target`'s snapshot token.
struct MascotCompanionActivationSource {
  MascotPresentationTarget target;
  WindowSnapshot snapshot;
};

struct MascotCompanionActivationSourceFailure {
  // Standing aside, but the surface is not targeted: `phase` is the surface's.
  OBSERVATION_CASE(conditionallyHiddenTargetMissing, MascotPresentationPhase phase{};);
  // The snapshot at hand belongs to another observation, window, revision or geometry revision.
  OBSERVATION_CASE(snapshotTokenMismatch, WindowSnapshotToken expected; WindowSnapshotToken actual;);
  // Not standing aside, and no directive shows the mascot (a hidden one counts as none).
  OBSERVATION_CASE(visibleDirectiveMissing, );
  OBSERVATION_CASE(conditionallyHiddenSnapshotMissing, );
  OBSERVATION_CASE(directiveSnapshotMissing, );
  OBSERVATION_CASES(MascotCompanionActivationSourceFailure, conditionallyHiddenTargetMissing, snapshotTokenMismatch,
                    visibleDirectiveMissing, conditionallyHiddenSnapshotMissing, directiveSnapshotMissing);
};

// What the surface says, as the source reads it.
struct MascotSurfaceReading {
  const MascotPresentationState& state;
  const std::optional<WindowSnapshot>& snapshot;
  const std::optional<MascotSurfaceDirective>& directive;
  const std::optional<WindowSnapshot>& directiveSnapshot;

  static MascotSurfaceReading of(const MascotSurfaceModel& surface) {
    return {surface.state(), surface.snapshot(), surface.directive(), surface.directiveSnapshot()};
  }
};

// Reads only. The coordinator offers it with its own conditional visibility and surface.
std::expected<MascotCompanionActivationSource, MascotCompanionActivationSourceFailure> makeCompanionActivationSource(
    const MascotConditionalVisibility& conditionalVisibility, const MascotSurfaceReading& surface);

}  // namespace wayfern
