// What the user does with the companion panel: drags go to the group drag, a click (or the panel
// becoming key) brings the target to the front when it is another application's window, not the main
// window already, and the person has not turned to another window since; a close request goes to the
// owner. Nothing here ends the
// coordinator: a failure is recorded as the last one.
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>

#include "app/companion/presentation/bounded_calls/companion_bounded_collaborators.hpp"
#include "app/companion/presentation/coordinator/companion_target_activity_steps.hpp"

namespace wayfern {

namespace {

using Steps = CompanionTargetActivitySteps;

}  // namespace

void CompanionPresentationCoordinator::handlePanelInteraction(const CompanionPanelInteraction& interaction) {
  if (!isRunning()) return;
  using Interaction = CompanionPanelInteraction;
  std::visit(CaseVisitor{
                 [&](const Interaction::dragBegan& began) { beginGroupDrag(began.panelFrame); },
                 [&](const Interaction::dragChanged& changed) { updateGroupDrag(changed.translation, false); },
                 [&](const Interaction::dragEnded& ended) { updateGroupDrag(ended.finalTranslation, true); },
                 [&](const Interaction::dragStartFailed& failed) {
                   setLastInteractionFailure(CompanionInteractionFailure::dragStart(failed.failure));
                 },
                 [&](const Interaction::clicked&) { Steps::activateTargetFromPanelClick(*this); },
                 [&](const Interaction::becameKey&) { Steps::activateTargetFromPanelClick(*this); },
                 [&](const Interaction::closeRequested&) {
                   if (!termination_.closeRequestHandler) {
                     setLastInteractionFailure(CompanionInteractionFailure::closeRequestHandlerMissing());
                     return;
                   }
                   termination_.closeRequestHandler(given_.activationContext.activationID);
                 },
                 [&](const Interaction::fullscreenTileExitBegan&) { beginFullscreenExitResolution(); },
             },
             interaction.value);
}

void CompanionPresentationCoordinator::setLastInteractionFailure(std::optional<CompanionInteractionFailure> failure) {
  if (published_.lastInteractionFailure == failure) return;
  published_.lastInteractionFailure = std::move(failure);
  observers_.notify(Field::lastInteractionFailure);
}

void Steps::activateTargetFromPanelClick(Coordinator& self) {
  if (!std::holds_alternative<CompanionPresentationState::visible>(self.published_.presentationState.value)) {
    self.setLastInteractionFailure(CompanionInteractionFailure::presentationNotVisible());
    return;
  }
  const auto& latest = self.snapshots_.latestSnapshot;
  if (!latest) {
    self.setLastInteractionFailure(CompanionInteractionFailure::snapshotUnavailable());
    return;
  }
  // A window of ours is not brought over the one the person watches (the browser the agent works in).
  const auto& target = self.given_.activationContext.resolvedIdentity;
  if (self.given_.target.ownProcessID != 0 && target.processID == self.given_.target.ownProcessID) return;
  // One activation at a time: a click while one runs changes nothing.
  if (self.tasks_.activation || self.tasks_.explicitTargetActivation) return;
  self.tasks_.activation.emplace(self.spawn(runClickActivation(
      self.weak_from_this(), self.clock_, self.given_.target.mainWindowReader, self.given_.target.activator,
      activationRequest(self, WindowSnapshotToken::of(*latest)), self.given_.activationContext.resolvedIdentity)));
}

boost::asio::awaitable<void> Steps::runClickActivation(WeakCoordinator weak, foundation::Clock& clock,
                                                       std::shared_ptr<CompanionTargetMainWindowReading> reader,
                                                       std::shared_ptr<CompanionTargetActivating> activator,
                                                       CompanionTargetActivationRequest request,
                                                       WindowIdentity target) {
  // A stop settles this task before it tears down: a coordinator no longer running takes no outcome.
  const auto live = [&weak]() -> std::shared_ptr<Coordinator> {
    auto self = weak.lock();
    return self && self->isRunning() ? self : nullptr;
  };
  const std::optional<std::uint32_t> activeAtClick = co_await reader->readActiveWindow();
  // The agent's foreground input in another window first: the main window is read, the target activated
  // and the panel given the keyboard only once its keys and clicks went.
  co_await foregroundInputEnded();
  auto evidence = co_await readMainWindowWithinDeadline(clock, reader, target);
  co_await foregroundInputEnded();
  const std::optional<std::uint32_t> activeNow = co_await reader->readActiveWindow();
  if (auto self = live(); !self) {
    co_return;
  } else if (!evidence) {
    endClickActivation(*self, CompanionInteractionFailure::targetMainWindowReading(std::move(evidence.error())));
    co_return;
  } else if (std::holds_alternative<CompanionTargetMainWindowEvidence::main>(evidence->value)) {
    // Nothing to activate: the target already is the frontmost application's main window.
    endClickActivation(*self, std::nullopt);
    co_return;
  } else if (activeNow && activeNow != activeAtClick && *activeNow != target.windowID) {
    // The person turned to another window since the click: the target brought over it would take the
    // keys they type there. None active says nothing (the panel's keyboard may have cleared it).
    endClickActivation(*self, std::nullopt);
    co_return;
  }
  auto activated = co_await activateTargetWithinDeadline(clock, std::move(activator), std::move(request));
  co_await foregroundInputEnded();
  auto self = live();
  if (!self) co_return;
  if (!activated) {
    endClickActivation(*self, CompanionInteractionFailure::activation(std::move(activated.error())));
    co_return;
  }
  auto completed = completeTargetActivation(*self, true);
  endClickActivation(
      *self, completed ? std::nullopt
                       : std::optional(CompanionInteractionFailure::presentation(std::move(completed.error()))));
}

void Steps::endClickActivation(Coordinator& self, std::optional<CompanionInteractionFailure> failure) {
  self.releaseRunningTask(self.tasks_.activation);
  const bool failed = failure.has_value();
  self.setLastInteractionFailure(std::move(failure));
  // A drag under way moved only the panel while the activation ran: its target move follows now, or the
  // drag ends with the activation's failure.
  if (failed) {
    self.drag_.dragContext.reset();
  } else {
    self.submitGroupDragMovement();
  }
}

}  // namespace wayfern
