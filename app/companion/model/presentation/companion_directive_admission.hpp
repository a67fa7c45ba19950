#pragma once
// The checks the companion panel's presenter makes before it applies a directive or starts leaving a
// full-screen tile, in their fixed order; the presenter then does the window work. Kept apart from the
// presenter so every order and refusal holds for any presenter.
#include <expected>
#include <optional>

#include "app/companion/model/gate/companion_attachment_execution_gate.hpp"
#include "app/companion/model/identity/companion_window_target.hpp"
#include "app/companion/model/presentation/companion_presentation_failure.hpp"
#include "app/companion/model/presentation/companion_presentation_state.hpp"
#include "app/companion/model/target_work/companion_fullscreen_tile_exit_request.hpp"
#include "app/shared_values/surface_command.hpp"
#include "app/shared_values/surface_directive.hpp"

namespace wayfern {

using CompanionSurfaceDirective = SurfaceDirective<CompanionWindowTarget>;

// Attachment (the directive against the presenter's surface and its own target), execution gate (the
// authorised-snapshot rule for a directive that shows the panel, the scope alone for one that hides it),
// command order, layer (aboveTarget only), interaction (interactiveWithApplicationActivation only), then
// progression from the target of the directive on display, if any. Returns the cursor advanced to the
// directive, for the presenter to store once the directive is applied.
std::expected<SurfaceCommandCursor, CompanionPresentationFailure> admitCompanionDirective(
    const CompanionSurfaceDirective& directive, const SurfaceID& presenterSurfaceID,
    const CompanionAttachmentExecutionGate& gate, const SurfaceCommandCursor& cursor,
    const std::optional<CompanionWindowTarget>& shownTarget);

// The tile bridge's next state for an exit request that the gate admits: an active tile waits for the
// system's exit, one already waiting stays so, and any other state has no tile to leave. `ownedCommandID`
// is the command of the directive the owned panel shows, if any, named in that refusal.
std::expected<CompanionFullscreenTileBridgePhase, CompanionPresentationFailure> requestCompanionFullscreenTileExit(
    const CompanionFullscreenTileExitRequest& request, const CompanionAttachmentExecutionGate& gate,
    CompanionFullscreenTileBridgePhase phase, const std::optional<SurfaceCommandID>& ownedCommandID);

}  // namespace wayfern
