#include "app/companion/model/presentation/companion_directive_admission.hpp"

#include "app/shared_values/surface_attachment_error.hpp"

namespace wayfern {

std::expected<SurfaceCommandCursor, CompanionPresentationFailure> admitCompanionDirective(
    const CompanionSurfaceDirective& directive, const SurfaceID& presenterSurfaceID,
    const CompanionAttachmentExecutionGate& gate, const SurfaceCommandCursor& cursor,
    const std::optional<CompanionWindowTarget>& shownTarget) {
  using Failure = CompanionPresentationFailure;
  const SurfaceCommandID& commandID = directive.commandID;
  if (auto attached = validateAttachment(directive, presenterSurfaceID, directive.target); !attached) {
    return std::unexpected(Failure::attachment{commandID, std::move(attached).error()});
  }
  const CompanionWindowTarget& target = directive.target;
  auto admitted = directive.visibility.isVisible()
                      ? gate.validateAuthorizedSnapshot(directive.surfaceID, target.targetContextID(),
                                                        target.snapshotToken)
                      : gate.validateScope(directive.surfaceID, target.targetContextID(), target.snapshotToken);
  if (!admitted) return std::unexpected(Failure::executionGate{commandID, std::move(admitted).error()});
  auto advanced = cursor.acceptCommandID(commandID);
  if (!advanced) return std::unexpected(Failure::commandOrder{std::move(advanced).error()});
  if (directive.layer != SurfaceLayerIntent::aboveTarget) {
    return std::unexpected(Failure::unsupportedLayer{commandID, directive.layer});
  }
  if (directive.interaction != SurfaceInteractionIntent::interactiveWithApplicationActivation) {
    return std::unexpected(Failure::unsupportedInteraction{commandID});
  }
  if (shownTarget) {
    if (auto progressed = checkCompanionTargetProgression(*shownTarget, target); !progressed) {
      return std::unexpected(Failure::targetProgression{commandID, std::move(progressed).error()});
    }
  }
  return std::move(*advanced);
}

std::expected<CompanionFullscreenTileBridgePhase, CompanionPresentationFailure> requestCompanionFullscreenTileExit(
    const CompanionFullscreenTileExitRequest& request, const CompanionAttachmentExecutionGate& gate,
    CompanionFullscreenTileBridgePhase phase, const std::optional<SurfaceCommandID>& ownedCommandID) {
  using Failure = CompanionPresentationFailure;
  auto admitted = gate.validateAuthorizedSnapshot(request.surfaceID, request.targetContextID, request.snapshotToken);
  if (!admitted) return std::unexpected(Failure::fullscreenTileExitExecutionGate{std::move(admitted).error()});
  switch (phase) {
    case CompanionFullscreenTileBridgePhase::active:
    case CompanionFullscreenTileBridgePhase::systemExitPending:
      return CompanionFullscreenTileBridgePhase::systemExitPending;
    case CompanionFullscreenTileBridgePhase::entering:
    case CompanionFullscreenTileBridgePhase::closing:
    case CompanionFullscreenTileBridgePhase::inactive:
      break;
  }
  return std::unexpected(Failure::fullscreenTile{ownedCommandID, CompanionFullscreenTileFailure::activeTileMissing{}});
}

}  // namespace wayfern
