#include "app/companion/mascot_overlay/presenting/mascot_overlay_presenting.hpp"

#include "app/shared_values/surface_attachment_error.hpp"

namespace wayfern {

namespace {

using Failure = MascotOverlayPresentationFailure;

// A visible directive may only carry the displayed overlay forwards: the same selection and window
// seen by the same observation, and something newer (a snapshot revision or an evaluation).
std::optional<Failure> progressOverDisplayed(const MascotOverlayDirective& displayed,
                                             const MascotOverlayDirective& directive) {
  const SurfaceCommandID& command = directive.commandID;
  const MascotPresentationTarget& shown = displayed.target;
  const MascotPresentationTarget& next = directive.target;
  if (next.evaluation.selectionID != shown.evaluation.selectionID) {
    return Failure::visibleSelectionChanged{command, shown.evaluation.selectionID, next.evaluation.selectionID};
  }
  if (!isValidEvaluationSuccessor(shown.evaluation.id, next.evaluation.id)) {
    return Failure::visibleEvaluationInvalid{command, shown.evaluation.id, next.evaluation.id};
  }
  if (next.snapshotToken.identity != shown.snapshotToken.identity) {
    return Failure::visibleIdentityChanged{command, shown.snapshotToken.identity, next.snapshotToken.identity};
  }
  if (next.snapshotToken.observationID != shown.snapshotToken.observationID) {
    return Failure::visibleObservationChanged{command, shown.snapshotToken.observationID,
                                              next.snapshotToken.observationID};
  }
  if (next.snapshotToken.revision < shown.snapshotToken.revision) {
    return Failure::visibleRevisionDecreased{command, shown.snapshotToken.revision, next.snapshotToken.revision};
  }
  if (next.snapshotToken.revision == shown.snapshotToken.revision &&
      next.evaluation.id.sequence <= shown.evaluation.id.sequence) {
    return Failure::visibleProgressNotIncreasing{command, next.snapshotToken.revision, next.evaluation.id.sequence};
  }
  return std::nullopt;
}

}  // namespace

std::expected<SurfaceCommandCursor, MascotOverlayPresentationFailure> admitMascotOverlayDirective(
    const SurfaceCommandCursor& cursor, const std::optional<MascotOverlayDirective>& displayed,
    const MascotOverlayDirective& directive) {
  const SurfaceCommandID& command = directive.commandID;
  // Against the directive's own target, only the numbering and the surface can fail.
  if (auto attached = validateAttachment(directive, cursor.surfaceID, directive.target); !attached) {
    return std::unexpected(Failure::attachment{command, attached.error()});
  }
  auto advanced = cursor.acceptCommandID(command);
  if (!advanced) return std::unexpected(Failure::commandOrder{command, advanced.error()});
  if (auto refused =
          checkMascotOverlayDirectiveRequest(command, directive.layout.frame, directive.layer, directive.interaction)) {
    return std::unexpected(std::move(*refused));
  }
  if (directive.visibility.isVisible()) {
    if (displayed) {
      if (auto refused = progressOverDisplayed(*displayed, directive)) return std::unexpected(std::move(*refused));
    }
    return *advanced;
  }
  if (!displayed) {
    return std::unexpected(
        Failure::attachment{command, SurfaceAttachmentError::targetNotConfigured{AttachedSurfaceKind::mascot}});
  }
  if (auto attached = validateAttachment(directive, displayed->surfaceID, displayed->target); !attached) {
    return std::unexpected(Failure::attachment{command, attached.error()});
  }
  return *advanced;
}

}  // namespace wayfern
