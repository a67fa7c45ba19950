#include "app/companion/presentation/coordinator/companion_presentation_coordinator.hpp"

#include <utility>
#include <vector>

#include <boost/asio/post.hpp>

namespace wayfern {

std::shared_ptr<CompanionPresentationCoordinator> CompanionPresentationCoordinator::make(
    boost::asio::any_io_executor mainExecutor, foundation::Clock& clock, Collaborators collaborators) {
  return std::shared_ptr<CompanionPresentationCoordinator>(
      new CompanionPresentationCoordinator(std::move(mainExecutor), clock, std::move(collaborators)));
}

CompanionPresentationCoordinator::CompanionPresentationCoordinator(boost::asio::any_io_executor mainExecutor,
                                                                   foundation::Clock& clock,
                                                                   Collaborators collaborators)
    : executor_(std::move(mainExecutor)), clock_(clock), given_(std::move(collaborators)) {}

CompanionPresentationCoordinator::~CompanionPresentationCoordinator() {
  // The last owner may be one of the tasks themselves, ending: cancelled on the next turn, each has
  // ended or is suspended.
  std::vector<foundation::OwnedTask<void>> tasks = std::move(tasks_.released);
  for (auto* slot :
       {&tasks_.observation, &tasks_.focusedWindow, &tasks_.targetActivityVerification, &tasks_.pointerInteraction,
        &tasks_.activation, &tasks_.dragOperation, &tasks_.fullscreenExitResolution,
        &tasks_.geometryObservationDeadline, &tasks_.geometryObservationSettlement, &tasks_.failureRetirement.task}) {
    if (*slot) tasks.push_back(std::move(**slot));
  }
  std::optional<foundation::OwnedTask<CompanionExplicitTargetActivationResult>> explicitActivation =
      std::move(tasks_.explicitTargetActivation);
  boost::asio::post(executor_,
                    [tasks = std::move(tasks), explicitActivation = std::move(explicitActivation)]() mutable {
                      for (auto& task : tasks) task.cancel();
                      if (explicitActivation) explicitActivation->cancel();
                    });
}

void CompanionPresentationCoordinator::setCloseRequestHandler(CompanionCloseRequestHandler handler) {
  termination_.closeRequestHandler = std::move(handler);
}

void CompanionPresentationCoordinator::setTerminationRequestHandler(CompanionTerminationRequestHandler handler) {
  termination_.terminationRequestHandler = std::move(handler);
}

std::function<void(const CompanionPanelInteraction&)> CompanionPresentationCoordinator::panelInteractionHandler() {
  return [weak = weak_from_this()](const CompanionPanelInteraction& interaction) {
    if (auto self = weak.lock()) self->handlePanelInteraction(interaction);
  };
}

bool CompanionPresentationCoordinator::hasTask(Task kind) const {
  switch (kind) {
    case Task::observation:
      return tasks_.observation.has_value();
    case Task::focusedWindow:
      return tasks_.focusedWindow.has_value();
    case Task::targetActivityVerification:
      return tasks_.targetActivityVerification.has_value();
    case Task::pointerInteraction:
      return tasks_.pointerInteraction.has_value();
    case Task::activation:
      return tasks_.activation.has_value();
    case Task::explicitTargetActivation:
      return tasks_.explicitTargetActivation.has_value();
    case Task::dragOperation:
      return tasks_.dragOperation.has_value();
    case Task::fullscreenExitResolution:
      return tasks_.fullscreenExitResolution.has_value();
    case Task::geometryObservationDeadline:
      return tasks_.geometryObservationDeadline.has_value();
    case Task::geometryObservationSettlement:
      return tasks_.geometryObservationSettlement.has_value();
    case Task::failureRetirement:
      break;
  }
  return tasks_.failureRetirement.task.has_value();
}

void CompanionPresentationCoordinator::setLifecycle(Lifecycle lifecycle) {
  if (published_.lifecycle == lifecycle) return;
  published_.lifecycle = lifecycle;
  observers_.notify(Field::lifecycle);
}

void CompanionPresentationCoordinator::setPresentationState(CompanionPresentationState state) {
  published_.presentationState = std::move(state);
  observers_.notify(Field::presentationState);
}

void CompanionPresentationCoordinator::setLastSupplementaryIncident(
    WindowObservationSupplementarySourceIncident incident) {
  published_.lastSupplementaryIncident = std::move(incident);
  observers_.notify(Field::lastSupplementaryIncident);
}

void CompanionPresentationCoordinator::setCleanupFailure(CompanionPresentationFailure failure) {
  published_.cleanupFailure = std::move(failure);
  observers_.notify(Field::cleanupFailure);
}

std::optional<CompanionPresentationCoordinator::Failure> CompanionPresentationCoordinator::failureRecordedMeanwhile(
    Lifecycle stillIn) const {
  if (published_.lifecycle == stillIn) return std::nullopt;
  // Only `fail` moves `start` and the stop paths on meanwhile, and it shows its failure.
  return std::get<CompanionPresentationState::failed>(published_.presentationState.value).failure;
}

foundation::OwnedTask<void> CompanionPresentationCoordinator::spawn(boost::asio::awaitable<void> body) {
  return foundation::OwnedTask<void>(executor_, std::move(body));
}

template <class T>
void CompanionPresentationCoordinator::cancelTask(std::optional<foundation::OwnedTask<T>>& slot) {
  if (!slot) return;
  // Cancelled at once, a task that cancels itself and then ends without another suspension would have
  // the cancellation escape from its spawn; on the next turn it has ended, or is suspended.
  boost::asio::post(executor_, [task = std::move(*slot)]() mutable { task.cancel(); });
  slot.reset();
}

template void CompanionPresentationCoordinator::cancelTask(std::optional<foundation::OwnedTask<void>>& slot);
template void CompanionPresentationCoordinator::cancelTask(
    std::optional<foundation::OwnedTask<CompanionExplicitTargetActivationResult>>& slot);

void CompanionPresentationCoordinator::releaseRunningTask(std::optional<foundation::OwnedTask<void>>& slot) {
  if (!slot) return;
  std::erase_if(tasks_.released, [](const foundation::OwnedTask<void>& task) { return task.finished(); });
  tasks_.released.push_back(std::move(*slot));
  slot.reset();
}

}  // namespace wayfern
