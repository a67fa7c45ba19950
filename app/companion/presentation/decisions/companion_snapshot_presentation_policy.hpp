#pragma once
// The step between what is observed of the target window and the companion surface: for each snapshot,
// wait while a needed fact is not observed yet, hide when the target cannot be used, or present against a
// geometry. Between snapshots it keeps the geometry fusion and the time of the newest window-server frame
// taken while the user moved or resized the target with the pointer: accessibility frames read before that
// no longer move the companion. It never touches a window; an evaluation that fails has changed nothing.
#include <chrono>
#include <expected>
#include <optional>
#include <vector>

#include "app/companion/presentation/decisions/companion_geometry_fusion.hpp"
#include "app/companion/presentation/decisions/companion_snapshot_presentation_decision.hpp"
#include "app/windows/observation_model/window_geometry.hpp"
#include "app/windows/observation_model/window_snapshot.hpp"

namespace wayfern {

class CompanionSnapshotPresentationPolicy {
 public:
  // With the fusion the companion host composes.
  CompanionSnapshotPresentationPolicy();
  explicit CompanionSnapshotPresentationPolicy(CompanionGeometryFusion fusion);

  // Revision 0 waits; then the lifecycle, full-screen, space-phase and visibility facts in this order,
  // the first that does not let evaluation go on deciding; then the geometry. `lastPresentationGeometry`:
  // the geometry the companion was last presented against, none before the first presentation.
  std::expected<CompanionSnapshotPresentationDecision, CompanionSnapshotPresentationFailure> decision(
      const WindowSnapshot& snapshot, const std::optional<WindowGeometry>& lastPresentationGeometry);

  // The coordinator also changes the fusion directly: pulses, pointer interactions, resets.
  CompanionGeometryFusion& geometryFusion() { return geometryFusion_; }
  const CompanionGeometryFusion& geometryFusion() const { return geometryFusion_; }
  // Only ever moves later; nothing clears it.
  const std::optional<std::chrono::system_clock::time_point>& latestPointerGeometryObservedAt() const {
    return latestPointerGeometryObservedAt_;
  }

 private:
  using Candidate = WindowFactCandidate<WindowGeometry>;
  using Evaluation = std::expected<CompanionSnapshotPresentationDecision, CompanionSnapshotPresentationFailure>;

  // What the facts before the geometry leave: a decision, or the window's full-screen state to go on with.
  std::expected<bool, Evaluation> fullscreenAfterFacts(const WindowSnapshot& snapshot) const;
  Evaluation geometryDecision(const WindowSnapshot& snapshot, bool fullscreen,
                            const std::optional<WindowGeometry>& previous);
  CompanionSnapshotPresentationDecision knownGeometryDecision(const Candidate& candidate, bool fullscreen,
                                                              const std::optional<WindowGeometry>& previous);
  std::expected<WindowGeometry, CompanionSnapshotPresentationFailure> resolveConflictedGeometry(
      const std::vector<Candidate>& candidates, const WindowIdentity& identity, bool fullscreen,
      const std::optional<WindowGeometry>& previous);
  void recordPointerGeometryObservation(const Candidate& candidate, bool fullscreen);
  bool isStaleAccessibilityGeometry(const Candidate& candidate) const;

  CompanionGeometryFusion geometryFusion_;
  std::optional<std::chrono::system_clock::time_point> latestPointerGeometryObservedAt_;
};

}  // namespace wayfern
