#pragma once
// What the mascot is doing, moved only by guarded transitions: every event must belong to the current
// selection and move the evaluation and the snapshot forwards, or it is refused and changes nothing.
// Directives are numbered by the surface's own command cursor, which is never reset, so every directive
// has a higher sequence than the one before. Main thread only; the coordinator is the only writer.
//
// Observers hear of each observable field a call wrote, once the call has made all its changes, in the
// order directive, snapshot, state: one that reacts to the state sees the directive and snapshot that
// go with it. Every write is told, as for every observable field that describes no mode; a refused
// call writes nothing.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <vector>

#include "app/companion/mascot_presentation/mascot_presentation_state.hpp"
#include "app/companion/mascot_presentation/mascot_surface_transition_error.hpp"
#include "app/companion/mascot_target_resolution/mascot_presentation_target.hpp"
#include "app/companion/mascot_target_resolution/mascot_target_identities.hpp"
#include "app/companion/mascot_target_resolution/mascot_target_resolution_event.hpp"
#include "app/shared_values/surface_command.hpp"
#include "app/shared_values/surface_directive.hpp"
#include "app/shared_values/surface_hidden_reason.hpp"
#include "app/windows/observation_model/window_snapshot.hpp"
#include "foundation/concurrency/observer_list.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

using MascotSurfaceDirective = SurfaceDirective<MascotPresentationTarget>;

// The observable fields of the surface model.
FOUNDATION_NAMED_ENUM(MascotSurfaceField, directive, snapshot, state);

class MascotSurfaceModel {
 public:
  using Refusal = std::expected<void, MascotSurfaceTransitionError>;

  explicit MascotSurfaceModel(SurfaceID surfaceID);

  const SurfaceID& surfaceID() const { return surfaceID_; }
  const MascotPresentationState& state() const { return state_; }
  // The last directive issued, and the snapshot the current state rests on.
  const std::optional<MascotSurfaceDirective>& directive() const { return directive_; }
  const std::optional<WindowSnapshot>& snapshot() const { return snapshot_; }
  // The snapshot the current directive was issued with.
  const std::optional<WindowSnapshot>& directiveSnapshot() const { return directiveSnapshot_; }
  // The last target a targeted transition accepted; kept through suspension, unavailability and conflict.
  const std::optional<MascotPresentationTarget>& lastAcceptedTarget() const { return lastAcceptedTarget_; }
  MascotPresentationPhase phase() const { return state_.phase(); }
  std::optional<MascotSelectionID> selectionID() const { return state_.selectionID(); }
  std::optional<MascotTargetEvaluationContext> evaluation() const { return state_.evaluation(); }

  // A new selection starts resolving.
  Refusal beginSelection(const MascotTargetEvaluationContext& evaluation);
  // A failed selection resumes resolving with a newer evaluation.
  Refusal acceptRecoveryEvaluation(const MascotTargetEvaluationContext& evaluation);
  // `snapshot` must be the one `target` was made from.
  Refusal presentTarget(const MascotPresentationTarget& target, const WindowSnapshot& snapshot);
  Refusal suspendPresentation(const MascotTargetEvaluationContext& evaluation, const WindowSnapshot& snapshot,
                              std::vector<WindowEvidence> evidence);
  Refusal markUnavailable(const MascotTargetEvaluationContext& evaluation, MascotPresentationUnavailableReason reason,
                          std::vector<WindowEvidence> evidence, std::optional<WindowSnapshot> snapshot);
  Refusal markConflicted(const MascotTargetEvaluationContext& evaluation, MascotTargetConflict conflict,
                         std::optional<WindowSnapshot> snapshot);
  Refusal failEvaluation(const MascotTargetEvaluationContext& evaluation, MascotSurfaceIssue issue);
  // Only while nothing was selected yet.
  Refusal failBeforeSelection(MascotSurfaceIssue issue);
  // Never refused: the selection in hand, if any, fails.
  void failCoordination(MascotPresentationCoordinatorFailure failure);

  // Stopping, the end of a resolution run and the wait for accessibility: back to `inactive`.
  void deactivate();
  // A recovery restart: `inactive`, and the new controller's selections are accepted from scratch.
  void deactivateForRestart();

  // The visible directive of the targeted state; a refusal spends no command.
  std::expected<MascotSurfaceDirective, MascotSurfaceTransitionError> makeVisibleDirective(
      const AppKitGlobalRect& frame, SurfaceLayerIntent layer, SurfaceInteractionIntent interaction);
  // Nothing when nothing visible is shown; otherwise the shown directive, hidden for `reason`.
  std::expected<std::optional<MascotSurfaceDirective>, MascotSurfaceTransitionError> makeHiddenDirective(
      SurfaceHiddenReason reason);

  // The token that removes the observer.
  std::uint64_t addObserver(std::function<void(MascotSurfaceField)> observer) {
    return observers_.add(std::move(observer));
  }
  void removeObserver(std::uint64_t token) { observers_.remove(token); }

 private:
  // Each observable field is written through these, which note the write for `publishChanges`.
  void setDirective(std::optional<MascotSurfaceDirective> directive);
  void setSnapshot(std::optional<WindowSnapshot> snapshot);
  void setState(MascotPresentationState state);
  // Tells the observers what the call wrote, then forgets it.
  void publishChanges();

  Refusal validateEvent(MascotTargetTransitionEvent event, const MascotSelectionID& selectionID) const;
  // Whether `evaluation` is newer than the last accepted one; refuses one that is older or inconsistent.
  std::expected<bool, MascotSurfaceTransitionError> validateEvaluationOrder(
      const MascotTargetEvaluationContext& evaluation) const;
  Refusal validateProgress(const MascotTargetEvaluationContext& evaluation,
                           const std::optional<WindowSnapshotToken>& token) const;
  // The shared path of suspending, going unavailable and conflicting: checked, the directive dropped.
  Refusal leaveTarget(MascotTargetTransitionEvent event, const MascotTargetEvaluationContext& evaluation,
                      std::optional<WindowSnapshot> snapshot, MascotPresentationState next);
  std::optional<WindowSnapshotToken> currentSnapshotToken() const;
  std::expected<std::pair<SurfaceCommandID, SurfaceCommandCursor>, MascotSurfaceTransitionError> nextCommand() const;
  void resetPresentation(std::optional<MascotTargetEvaluationContext> lastAcceptedEvaluation);
  void clearDirective();

  SurfaceID surfaceID_;
  MascotPresentationState state_ = MascotPresentationState::inactive{};
  std::optional<MascotSurfaceDirective> directive_;
  std::optional<WindowSnapshot> snapshot_;
  MascotSelectionCursor selectionCursor_;
  SurfaceCommandCursor commandCursor_;
  std::optional<WindowSnapshot> directiveSnapshot_;  // the snapshot the current directive was issued with
  std::optional<MascotPresentationTarget> lastAcceptedTarget_;
  std::optional<MascotTargetEvaluationContext> lastAcceptedEvaluation_;
  bool directiveChanged_ = false;
  bool snapshotChanged_ = false;
  bool stateChanged_ = false;
  foundation::ObserverListOf<MascotSurfaceField> observers_;
};

}  // namespace wayfern
