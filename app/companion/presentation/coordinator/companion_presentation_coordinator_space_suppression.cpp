// While the target's desktop moves between spaces the panel stays where it is: snapshot processing stops
// here until a snapshot shows a settled space, a live window and a window-server frame from after the
// transition.
#include "app/companion/presentation/coordinator/companion_presentation_coordinator.hpp"

namespace wayfern {

boost::asio::awaitable<bool> CompanionPresentationCoordinator::beginSpaceSuppressionIfNeeded(WindowSnapshot snapshot) {
  auto suppression = beginningSpacePresentationSuppression(
      snapshot, published_.presentationState.is<CompanionPresentationState::visible>(),
      snapshots_.lastPlacementDisplayBoundary);
  if (!suppression) co_return false;
  // Active before the wait below, so that nothing presented meanwhile slips through.
  drag_.spacePresentationSuppression = std::move(*suppression);
  activity_.deferredTargetPointerInteraction.reset();
  given_.snapshotPolicy.geometryFusion().reset();
  co_await settleInteractionTasks();
  co_return true;
}

bool CompanionPresentationCoordinator::continueSpaceSuppression(
    const WindowSnapshot& snapshot, const CompanionSpacePresentationSuppression::active& suppression) {
  using Continuation = CompanionSpaceSuppressionContinuation;
  const auto continuation =
      continuingSpacePresentationSuppression(snapshot, suppression, snapshots_.currentPresentationMode);
  return std::visit(CaseVisitor{[&](const Continuation::extended& extended) {
                                  drag_.spacePresentationSuppression = extended.suppression;
                                  return true;
                                },
                                [](const Continuation::held&) { return true; },
                                [&](const Continuation::ended& ended) {
                                  drag_.spacePresentationSuppression =
                                      CompanionSpacePresentationSuppression::inactive{};
                                  given_.snapshotPolicy.geometryFusion().reset();
                                  if (ended.appliesDeferredPointerInteraction) {
                                    applyDeferredTargetPointerInteraction();
                                  } else {
                                    activity_.deferredTargetPointerInteraction.reset();
                                  }
                                  return false;
                                }},
                    continuation.value);
}

}  // namespace wayfern
