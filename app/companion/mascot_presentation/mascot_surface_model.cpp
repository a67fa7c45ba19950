#include "app/companion/mascot_presentation/mascot_surface_model.hpp"

#include <utility>

#include "app/shared_values/surface_attachment_error.hpp"

namespace wayfern {

namespace {

using SurfaceError = MascotSurfaceTransitionError;
using SurfaceEvent = MascotTargetTransitionEvent;
using SurfaceStateCase = MascotPresentationState;
constexpr AttachedSurfaceKind kMascotSurface = AttachedSurfaceKind::mascot;

bool holdsSelection(MascotPresentationPhase phase) {
  switch (phase) {
    case MascotPresentationPhase::resolving:
    case MascotPresentationPhase::targeted:
    case MascotPresentationPhase::suspended:
    case MascotPresentationPhase::unavailable:
    case MascotPresentationPhase::conflicted:
      return true;
    case MascotPresentationPhase::inactive:
    case MascotPresentationPhase::failedBeforeSelection:
    case MascotPresentationPhase::failed:
      return false;
  }
  std::unreachable();
}

}  // namespace

MascotSurfaceModel::MascotSurfaceModel(SurfaceID surfaceID)
    : surfaceID_(surfaceID), commandCursor_{surfaceID, std::nullopt} {}

void MascotSurfaceModel::setDirective(std::optional<MascotSurfaceDirective> directive) {
  directive_ = std::move(directive);
  directiveChanged_ = true;
}

void MascotSurfaceModel::setSnapshot(std::optional<WindowSnapshot> snapshot) {
  snapshot_ = std::move(snapshot);
  snapshotChanged_ = true;
}

void MascotSurfaceModel::setState(MascotPresentationState state) {
  state_ = std::move(state);
  stateChanged_ = true;
}

void MascotSurfaceModel::publishChanges() {
  // Cleared before anyone is told: an observer may start another transition.
  const bool directiveChanged = std::exchange(directiveChanged_, false);
  const bool snapshotChanged = std::exchange(snapshotChanged_, false);
  const bool stateChanged = std::exchange(stateChanged_, false);
  if (directiveChanged) observers_.notify(MascotSurfaceField::directive);
  if (snapshotChanged) observers_.notify(MascotSurfaceField::snapshot);
  if (stateChanged) observers_.notify(MascotSurfaceField::state);
}

MascotSurfaceModel::Refusal MascotSurfaceModel::validateEvent(SurfaceEvent event,
                                                              const MascotSelectionID& selectionID) const {
  const MascotPresentationPhase phase = state_.phase();
  if (!holdsSelection(phase)) return std::unexpected(SurfaceError::eventNotExpected{event, selectionID, phase});
  const MascotSelectionID current = *state_.selectionID();
  if (current != selectionID) return std::unexpected(SurfaceError::selectionMismatch{event, current, selectionID});
  return {};
}

std::expected<bool, MascotSurfaceTransitionError> MascotSurfaceModel::validateEvaluationOrder(
    const MascotTargetEvaluationContext& evaluation) const {
  if (!lastAcceptedEvaluation_) return true;
  const MascotTargetEvaluationID& last = lastAcceptedEvaluation_->id;
  const MascotTargetEvaluationID& next = evaluation.id;
  const MascotSelectionID& selection = evaluation.selectionID;
  if (next.scopeID != last.scopeID) {
    return std::unexpected(SurfaceError::evaluationScopeChanged{selection, last.scopeID, next.scopeID});
  }
  if (next.sequence < last.sequence) {
    return std::unexpected(SurfaceError::evaluationSequenceDecreased{selection, last.sequence, next.sequence});
  }
  const bool sameIdentifier = next.rawValue == last.rawValue;
  if (next.sequence == last.sequence) {
    if (sameIdentifier) return false;
    return std::unexpected(SurfaceError::evaluationIdentifierChangedWithoutSequence{selection, next.sequence,
                                                                                    last.rawValue, next.rawValue});
  }
  if (sameIdentifier) {
    return std::unexpected(
        SurfaceError::evaluationIdentifierReused{selection, next.rawValue, last.sequence, next.sequence});
  }
  return true;
}

MascotSurfaceModel::Refusal MascotSurfaceModel::validateProgress(
    const MascotTargetEvaluationContext& evaluation, const std::optional<WindowSnapshotToken>& token) const {
  auto advanced = validateEvaluationOrder(evaluation);
  if (!advanced) return std::unexpected(std::move(advanced).error());
  const std::optional<WindowSnapshotToken> current = currentSnapshotToken();
  if (!token || !current) return {};
  const MascotSelectionID& selection = evaluation.selectionID;
  if (token->identity != current->identity) {
    return std::unexpected(SurfaceError::targetIdentityChanged{selection, current->identity, token->identity});
  }
  if (token->observationID != current->observationID) {
    return std::unexpected(SurfaceError::observationScopeChanged{selection, current->identity, current->observationID,
                                                                 token->observationID});
  }
  if (token->revision < current->revision) {
    return std::unexpected(
        SurfaceError::snapshotRevisionDecreased{selection, current->identity, current->revision, token->revision});
  }
  if (token->revision > current->revision || *advanced) return {};
  return std::unexpected(SurfaceError::targetProgressNotIncreasing{selection, token->observationID, token->revision,
                                                                   evaluation.id.sequence});
}

std::optional<WindowSnapshotToken> MascotSurfaceModel::currentSnapshotToken() const {
  if (snapshot_) return WindowSnapshotToken::of(*snapshot_);
  if (lastAcceptedTarget_) return lastAcceptedTarget_->snapshotToken;
  return std::nullopt;
}

void MascotSurfaceModel::clearDirective() {
  setDirective(std::nullopt);
  directiveSnapshot_.reset();
}

void MascotSurfaceModel::resetPresentation(std::optional<MascotTargetEvaluationContext> lastAcceptedEvaluation) {
  clearDirective();
  setSnapshot(std::nullopt);
  lastAcceptedTarget_.reset();
  lastAcceptedEvaluation_ = std::move(lastAcceptedEvaluation);
}

MascotSurfaceModel::Refusal MascotSurfaceModel::beginSelection(const MascotTargetEvaluationContext& evaluation) {
  if (auto accepted = selectionCursor_.accept(evaluation.selectionID); !accepted) {
    return std::unexpected(SurfaceError::selectionOrder{accepted.error()});
  }
  resetPresentation(evaluation);
  setState(SurfaceStateCase::resolving{evaluation});
  publishChanges();
  return {};
}

MascotSurfaceModel::Refusal MascotSurfaceModel::acceptRecoveryEvaluation(
    const MascotTargetEvaluationContext& evaluation) {
  const auto* failed = std::get_if<SurfaceStateCase::failed>(&state_.value);
  if (!failed || failed->evaluation.selectionID != evaluation.selectionID) {
    return std::unexpected(
        SurfaceError::eventNotExpected{SurfaceEvent::targetUpdate, evaluation.selectionID, state_.phase()});
  }
  auto advanced = validateEvaluationOrder(evaluation);
  if (!advanced) return std::unexpected(std::move(advanced).error());
  if (!*advanced) return std::unexpected(SurfaceError::recoveryEvaluationNotAdvanced{evaluation});
  resetPresentation(evaluation);
  setState(SurfaceStateCase::resolving{evaluation});
  publishChanges();
  return {};
}

MascotSurfaceModel::Refusal MascotSurfaceModel::presentTarget(const MascotPresentationTarget& target,
                                                              const WindowSnapshot& snapshot) {
  if (auto valid = validateEvent(SurfaceEvent::targetUpdate, target.evaluation.selectionID); !valid) return valid;
  if (auto same = checkAttachedSurfaceSnapshot(kMascotSurface, target.snapshotToken, snapshot); !same) {
    return std::unexpected(SurfaceError::snapshotToken{same.error()});
  }
  if (auto progress = validateProgress(target.evaluation, target.snapshotToken); !progress) return progress;
  setSnapshot(snapshot);
  lastAcceptedTarget_ = target;
  lastAcceptedEvaluation_ = target.evaluation;
  setState(SurfaceStateCase::targeted{target});
  publishChanges();
  return {};
}

MascotSurfaceModel::Refusal MascotSurfaceModel::leaveTarget(MascotTargetTransitionEvent event,
                                                            const MascotTargetEvaluationContext& evaluation,
                                                            std::optional<WindowSnapshot> snapshot,
                                                            MascotPresentationState next) {
  if (auto valid = validateEvent(event, evaluation.selectionID); !valid) return valid;
  std::optional<WindowSnapshotToken> token;
  if (snapshot) token = WindowSnapshotToken::of(*snapshot);
  if (auto progress = validateProgress(evaluation, token); !progress) return progress;
  clearDirective();
  setSnapshot(std::move(snapshot));
  lastAcceptedEvaluation_ = evaluation;
  setState(std::move(next));
  publishChanges();
  return {};
}

MascotSurfaceModel::Refusal MascotSurfaceModel::suspendPresentation(const MascotTargetEvaluationContext& evaluation,
                                                                    const WindowSnapshot& snapshot,
                                                                    std::vector<WindowEvidence> evidence) {
  MascotSuspendedPresentation suspended{evaluation, WindowSnapshotToken::of(snapshot),
                                        MascotPresentationSuspensionReason::spaceTransitioning, std::move(evidence),
                                        lastAcceptedTarget_};
  return leaveTarget(SurfaceEvent::suspend, evaluation, snapshot, SurfaceStateCase::suspended{std::move(suspended)});
}

MascotSurfaceModel::Refusal MascotSurfaceModel::markUnavailable(const MascotTargetEvaluationContext& evaluation,
                                                                MascotPresentationUnavailableReason reason,
                                                                std::vector<WindowEvidence> evidence,
                                                                std::optional<WindowSnapshot> snapshot) {
  return leaveTarget(SurfaceEvent::unavailable, evaluation, std::move(snapshot),
                     SurfaceStateCase::unavailable{evaluation, std::move(reason), std::move(evidence)});
}

MascotSurfaceModel::Refusal MascotSurfaceModel::markConflicted(const MascotTargetEvaluationContext& evaluation,
                                                               MascotTargetConflict conflict,
                                                               std::optional<WindowSnapshot> snapshot) {
  return leaveTarget(SurfaceEvent::conflict, evaluation, std::move(snapshot),
                     SurfaceStateCase::conflicted{evaluation, std::move(conflict)});
}

MascotSurfaceModel::Refusal MascotSurfaceModel::failEvaluation(const MascotTargetEvaluationContext& evaluation,
                                                               MascotSurfaceIssue issue) {
  if (auto valid = validateEvent(SurfaceEvent::failure, evaluation.selectionID); !valid) return valid;
  if (auto progress = validateProgress(evaluation, std::nullopt); !progress) return progress;
  resetPresentation(evaluation);
  setState(SurfaceStateCase::failed{evaluation, std::move(issue)});
  publishChanges();
  return {};
}

MascotSurfaceModel::Refusal MascotSurfaceModel::failBeforeSelection(MascotSurfaceIssue issue) {
  if (state_.phase() != MascotPresentationPhase::inactive) {
    return std::unexpected(SurfaceError::beforeSelectionFailureNotExpected{state_.phase()});
  }
  resetPresentation(std::nullopt);
  setState(SurfaceStateCase::failedBeforeSelection{std::move(issue)});
  publishChanges();
  return {};
}

void MascotSurfaceModel::failCoordination(MascotPresentationCoordinatorFailure failure) {
  MascotSurfaceIssue issue = MascotSurfaceIssue::coordination{std::move(failure)};
  const std::optional<MascotTargetEvaluationContext> evaluation = state_.evaluation();
  resetPresentation(evaluation);
  if (evaluation) {
    setState(SurfaceStateCase::failed{*evaluation, std::move(issue)});
  } else {
    setState(SurfaceStateCase::failedBeforeSelection{std::move(issue)});
  }
  publishChanges();
}

void MascotSurfaceModel::deactivate() {
  resetPresentation(std::nullopt);
  setState(SurfaceStateCase::inactive{});
  publishChanges();
}

void MascotSurfaceModel::deactivateForRestart() {
  selectionCursor_ = MascotSelectionCursor{};
  deactivate();
}

std::expected<std::pair<SurfaceCommandID, SurfaceCommandCursor>, MascotSurfaceTransitionError>
MascotSurfaceModel::nextCommand() const {
  auto next = commandCursor_.nextCommandID();
  if (!next) return std::unexpected(SurfaceError::commandOrder{next.error()});
  if (next->first.surfaceID != surfaceID_) {
    return std::unexpected(SurfaceError::attachment{
        SurfaceAttachmentError::directiveCommandMismatch{kMascotSurface, surfaceID_, next->first}});
  }
  return std::move(*next);
}

std::expected<MascotSurfaceDirective, MascotSurfaceTransitionError> MascotSurfaceModel::makeVisibleDirective(
    const AppKitGlobalRect& frame, SurfaceLayerIntent layer, SurfaceInteractionIntent interaction) {
  const auto* targeted = std::get_if<SurfaceStateCase::targeted>(&state_.value);
  if (!targeted) {
    return std::unexpected(SurfaceError::attachment{SurfaceAttachmentError::targetNotConfigured{kMascotSurface}});
  }
  if (!snapshot_) {
    return std::unexpected(SurfaceError::attachment{SurfaceAttachmentError::snapshotNotConfigured{kMascotSurface}});
  }
  auto next = nextCommand();
  if (!next) return std::unexpected(std::move(next).error());
  if (auto same = checkAttachedSurfaceSnapshot(kMascotSurface, targeted->target.snapshotToken, *snapshot_); !same) {
    return std::unexpected(SurfaceError::attachment{same.error()});
  }
  MascotSurfaceDirective directive{surfaceID_,           next->first, targeted->target, SurfaceVisibility::visible{},
                                   SurfaceLayout{frame}, layer,       interaction};
  if (auto attached = validateAttachment(directive, surfaceID_, targeted->target); !attached) {
    return std::unexpected(SurfaceError::attachment{attached.error()});
  }
  commandCursor_ = next->second;
  setDirective(directive);
  directiveSnapshot_ = snapshot_;
  publishChanges();
  return directive;
}

std::expected<std::optional<MascotSurfaceDirective>, MascotSurfaceTransitionError>
MascotSurfaceModel::makeHiddenDirective(SurfaceHiddenReason reason) {
  if (!directive_ || !directive_->visibility.isVisible()) return std::nullopt;
  if (!directiveSnapshot_) {
    return std::unexpected(SurfaceError::attachment{SurfaceAttachmentError::snapshotNotConfigured{kMascotSurface}});
  }
  auto next = nextCommand();
  if (!next) return std::unexpected(std::move(next).error());
  const MascotPresentationTarget& target = directive_->target;
  if (auto same = checkAttachedSurfaceSnapshot(kMascotSurface, target.snapshotToken, *directiveSnapshot_); !same) {
    return std::unexpected(SurfaceError::attachment{same.error()});
  }
  MascotSurfaceDirective hidden = *directive_;
  hidden.commandID = next->first;
  hidden.visibility = SurfaceVisibility::hidden{reason};
  if (auto attached = validateAttachment(hidden, surfaceID_, target); !attached) {
    return std::unexpected(SurfaceError::attachment{attached.error()});
  }
  commandCursor_ = next->second;
  setDirective(hidden);
  publishChanges();
  return hidden;
}

}  // namespace wayfern
