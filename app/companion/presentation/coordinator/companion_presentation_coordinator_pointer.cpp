// Presses of the primary pointer button on the target: while one is held, window-server frame changes of
// the target are the user's own.
#include <variant>

#include "app/companion/presentation/coordinator/companion_target_activity_steps.hpp"

namespace wayfern {

namespace {

// How far outside the target's frame a press still counts as one on the target (its shadow and border).
constexpr double kTargetHitMargin = 4;

bool isOnTarget(const AppKitGlobalRect& target, const AppKitGlobalPoint& location) {
  const GeometryRect& frame = target.rawValue;
  const GeometryRect hitArea{frame.minX() - kTargetHitMargin, frame.minY() - kTargetHitMargin,
                             frame.standardizedWidth() + 2 * kTargetHitMargin,
                             frame.standardizedHeight() + 2 * kTargetHitMargin};
  return hitArea.containsPoint(location.rawValue);
}

}  // namespace

boost::asio::awaitable<void> CompanionPresentationCoordinator::handlePrimaryPointerInteraction(
    PrimaryPointerInteractionEvent event) {
  if (!isRunning()) co_return;
  if (event.evidence.source != WindowEvidenceSource::systemNotification) {
    fail(Failure::invalidPointerInteractionEvidence(event.evidence.source));
    co_return;
  }
  // Every press and every release discards a press kept during a space change.
  activity_.deferredTargetPointerInteraction.reset();
  if (event.phase == PrimaryPointerInteractionPhase::began) {
    co_await CompanionTargetActivitySteps::beginTargetPointerInteraction(*this, std::move(event));
  } else {
    given_.snapshotPolicy.geometryFusion().endTargetPointerInteraction();
  }
}

boost::asio::awaitable<void> CompanionTargetActivitySteps::beginTargetPointerInteraction(
    Coordinator& self, PrimaryPointerInteractionEvent event) {
  // While a change of ours awaits its snapshot, the panel stands beside the frame the operator reported.
  const auto& presented = self.snapshots_.lastPresentationGeometry;
  const auto& pending = self.room_.pendingGeometryObservation;
  const std::optional<AppKitGlobalRect> target = presented ? std::optional(presented->frame)
                                                 : pending ? std::optional(pending->acknowledgement.appliedFrame)
                                                           : std::nullopt;
  if (!target || !isOnTarget(*target, event.location)) co_return;
  if (!std::holds_alternative<CompanionSpacePresentationSuppression::inactive>(
          self.drag_.spacePresentationSuppression.value)) {
    self.activity_.deferredTargetPointerInteraction = event.evidence;
    co_return;
  }
  // A window-server change that waited for the user's confirmation is looked at again.
  const bool wasAwaitingConfirmation = self.given_.snapshotPolicy.geometryFusion().beginTargetPointerInteraction();
  if (wasAwaitingConfirmation && self.snapshots_.latestSnapshot) {
    co_await self.submitSnapshot(*self.snapshots_.latestSnapshot);
  }
}

void CompanionPresentationCoordinator::applyDeferredTargetPointerInteraction() {
  if (!activity_.deferredTargetPointerInteraction) return;
  activity_.deferredTargetPointerInteraction.reset();
  given_.snapshotPolicy.geometryFusion().beginTargetPointerInteraction();
}

}  // namespace wayfern
