// Dragging the panel's header moves the panel and its target as one group: the panel follows the pointer
// at once, the target follows through the window operator with one move in flight, each carrying the
// newest translation.
#include <boost/asio/this_coro.hpp>

#include "app/companion/presentation/bounded_calls/companion_bounded_collaborators.hpp"
#include "app/companion/presentation/coordinator/companion_presentation_coordinator.hpp"
#include "app/companion/presentation/room_making/companion_target_frame_rules.hpp"
#include "foundation/concurrency/cancellation.hpp"

namespace wayfern {

// The drag's steps between the coordinator's entry points.
struct CompanionGroupDragSteps {
  using Coordinator = CompanionPresentationCoordinator;

  static void recordFailure(Coordinator& coordinator, CompanionGroupDragFailure failure) {
    coordinator.setLastInteractionFailure(CompanionInteractionFailure::drag(std::move(failure)));
  }

  // Moves the panel to the drag frame for `context`.
  static std::expected<void, CompanionGroupDragFailure> presentDragFrame(Coordinator& coordinator,
                                                                         const CompanionGroupDragContext& context) {
    const auto& latest = coordinator.snapshots_.latestSnapshot;
    if (!latest) return std::unexpected(CompanionGroupDragFailure::snapshotUnavailable());
    auto directive =
        coordinator.given_.surface->present(context.dragFrame(coordinator.tasks_.dragOperation.has_value()));
    if (!directive) return std::unexpected(CompanionGroupDragFailure::surface(std::move(directive.error())));
    if (auto applied = coordinator.given_.presenter->applyDirective(*directive); !applied) {
      return std::unexpected(CompanionGroupDragFailure::presentation(std::move(applied.error())));
    }
    coordinator.setPresentationState(CompanionPresentationState::visible{latest->revision});
    return {};
  }

  // After an acknowledged move with nothing newer waiting: the panel goes where the target really went.
  static void settleDragFrame(Coordinator& coordinator) {
    auto& context = coordinator.drag_.dragContext;
    if (!context || !context->isLatestTranslationSubmitted()) return;
    if (auto presented = presentDragFrame(coordinator, *context); !presented) {
      recordFailure(coordinator, std::move(presented.error()));
      context.reset();
    }
  }

  static void finishMovement(Coordinator& coordinator, const CompanionGeometryOperationResult& moved) {
    auto& context = coordinator.drag_.dragContext;
    if (!moved) {
      recordFailure(coordinator, CompanionGroupDragFailure::targetOperation(moved.error()));
      context.reset();
      coordinator.releaseRunningTask(coordinator.tasks_.dragOperation);
      return;
    }
    // A drag that ended or failed meanwhile has no context left to update.
    if (context) context = context->acknowledging(moved->appliedFrame);
    coordinator.releaseRunningTask(coordinator.tasks_.dragOperation);
    settleDragFrame(coordinator);
    coordinator.submitGroupDragMovement();
  }

  static boost::asio::awaitable<void> moveTarget(Coordinator::WeakCoordinator weak, foundation::Clock& clock,
                                                 std::shared_ptr<CompanionTargetWindowOperating> zurirevi,
                                                 CompanionTargetWindowGeometryOperation operation) {
    const auto moved =
        co_await performGeometryOperationWithinDeadline(clock, std::move(zurirevi), std::move(operation));
    // Cancelled by a stop, a failure or a space transition, which settle the drag themselves.
    if (foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state)) co_return;
    if (const auto coordinator = weak.lock()) finishMovement(*coordinator, moved);
  }
};

void CompanionPresentationCoordinator::beginGroupDrag(const AppKitGlobalRect& panelFrame) {
  if (!published_.presentationState.is<CompanionPresentationState::visible>()) {
    setLastInteractionFailure(CompanionInteractionFailure::presentationNotVisible());
    return;
  }
  if (snapshots_.currentPresentationMode == CompanionPresentationMode::fullscreenTile) {
    setLastInteractionFailure(CompanionInteractionFailure::fullscreenTileDragUnsupported());
    return;
  }
  // A move of an ended drag may still run: begun now, a drag would take the target's frame from before
  // that move and count the move, once acknowledged, as its own.
  if (drag_.dragContext || tasks_.dragOperation) {
    CompanionGroupDragSteps::recordFailure(*this, CompanionGroupDragFailure::alreadyDragging());
    return;
  }
  // While a change of the target waits to be observed, its frame is not known yet.
  if (room_.pendingGeometryObservation || !snapshots_.latestSnapshot) {
    setLastInteractionFailure(CompanionInteractionFailure::snapshotUnavailable());
    return;
  }
  const auto targetFrame = knownTargetFrame(*snapshots_.latestSnapshot);
  if (!targetFrame) {
    CompanionGroupDragSteps::recordFailure(*this, CompanionGroupDragFailure::geometry(targetFrame.error()));
    return;
  }
  drag_.dragContext = CompanionGroupDragContext::began(*targetFrame, panelFrame);
  setLastInteractionFailure(std::nullopt);
}

void CompanionPresentationCoordinator::updateGroupDrag(CompanionPanelTranslation translation, bool ended) {
  if (!drag_.dragContext) {
    CompanionGroupDragSteps::recordFailure(*this, CompanionGroupDragFailure::notDragging());
    return;
  }
  drag_.dragContext->latestTranslation = translation;
  drag_.dragContext->hasEnded = ended;
  if (auto presented = CompanionGroupDragSteps::presentDragFrame(*this, *drag_.dragContext); !presented) {
    CompanionGroupDragSteps::recordFailure(*this, std::move(presented.error()));
    drag_.dragContext.reset();
    return;
  }
  submitGroupDragMovement();
}

void CompanionPresentationCoordinator::submitGroupDragMovement() {
  // Moves wait for a click activation, and for the move in flight, which submits the next one itself.
  if (tasks_.activation || tasks_.dragOperation || !drag_.dragContext) return;
  CompanionGroupDragContext& context = *drag_.dragContext;
  if (context.isLatestTranslationSubmitted()) {
    if (context.hasEnded) drag_.dragContext.reset();
    return;
  }
  if (!snapshots_.latestSnapshot) {
    setLastInteractionFailure(CompanionInteractionFailure::snapshotUnavailable());
    drag_.dragContext.reset();
    return;
  }
  CompanionTargetWindowGeometryOperation operation;
  operation.id = CompanionTargetWindowOperationID::random();
  operation.surfaceID = gateSurfaceID();
  operation.targetContextID = targetContextID();
  operation.snapshotToken = WindowSnapshotToken::of(*snapshots_.latestSnapshot);
  operation.expectedFrame = context.appliedFrame;
  operation.requestedFrame = context.requestedTargetFrame();
  operation.intent = CompanionTargetWindowGeometryIntent::moveWindowGroup;
  context.submittedTranslation = context.latestTranslation;
  tasks_.dragOperation =
      spawn(CompanionGroupDragSteps::moveTarget(weak_from_this(), clock_, given_.target.zurirevi, operation));
}

}  // namespace wayfern
