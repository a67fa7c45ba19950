// Making the target window the active window of the active application: when the coordinator starts (if
// its policy asks for it) and when the host asks for it. The click on the panel uses the same steps.
#include <utility>
#include <variant>

#include "app/companion/presentation/bounded_calls/companion_bounded_collaborators.hpp"
#include "app/companion/presentation/coordinator/companion_target_activity_steps.hpp"
#include "foundation/concurrency/one_shot.hpp"
#include "platform/desktop/foreground_input_hold.hpp"

namespace wayfern {

namespace {

using Steps = CompanionTargetActivitySteps;
using ExplicitFailure = CompanionExplicitTargetActivationFailure;

// What an activation whose task was cancelled answers, as the activator itself would.
ExplicitFailure cancelledActivation() {
  return ExplicitFailure::activation(CompanionTargetActivationFailure::cancelled{});
}

}  // namespace

Steps::ExplicitActivationDelivery::~ExplicitActivationDelivery() {
  if (outcome_) outcome_->resolve(std::unexpected(cancelledActivation()));
}

CompanionExplicitTargetActivationResult Steps::ExplicitActivationDelivery::deliver(
    CompanionExplicitTargetActivationResult result) {
  std::exchange(outcome_, nullptr)->resolve(result);
  return result;
}

boost::asio::awaitable<void> Steps::foregroundInputEnded() {
  // Resumed on this executor after the hold ended, by when another action may have taken it again.
  while (platform::ForegroundInputHold::isHeld()) {
    auto ended = std::make_shared<foundation::OneShot<bool>>();
    platform::ForegroundInputHold::whenReleased([ended] { ended->resume(true); });
    co_await ended->wait();
  }
}

CompanionTargetActivationRequest Steps::activationRequest(const Coordinator& self, const WindowSnapshotToken& token) {
  return {CompanionTargetActivationRequestID::random(), self.gateSurfaceID(), self.targetContextID(), token};
}

void Steps::recordTargetActive(Coordinator& self) {
  const WindowIdentity& target = self.given_.activationContext.resolvedIdentity;
  self.activity_.frontmostProcessID = target.processID;
  self.activity_.focusedWindowIdentity = target;
  // A display resolution still under way was asked before the target came to the front.
  markCompanionDisplay(self);
  self.snapshots_.appliedTargetApplicationState = CompanionTargetApplicationState::active;
}

CompanionPresentationStep Steps::completeTargetActivation(Coordinator& self, bool makesPanelKey) {
  auto& presenter = *self.given_.presenter;
  if (auto updated = presenter.updateTargetApplicationState(CompanionTargetApplicationState::active); !updated) {
    return updated;
  }
  recordTargetActive(self);
  self.updateTargetActivityVerification();
  if (makesPanelKey) return presenter.makeDesktopPanelKey();
  return {};
}

boost::asio::awaitable<CompanionPresentationCoordinator::Outcome<void>>
CompanionPresentationCoordinator::performInitialTargetActivation(WindowSnapshotToken token) {
  if (given_.initialTargetActivationPolicy == CompanionInitialTargetActivationPolicy::preserveCurrentActivity) {
    co_return Outcome<void>();
  }
  co_await Steps::foregroundInputEnded();
  auto activated =
      co_await activateTargetWithinDeadline(clock_, given_.target.activator, Steps::activationRequest(*this, token));
  if (!activated) co_return std::unexpected(Failure::initialTargetActivation(std::move(activated.error())));
  if (auto updated = given_.presenter->updateTargetApplicationState(CompanionTargetApplicationState::active);
      !updated) {
    co_return std::unexpected(Failure::presentation(std::move(updated.error())));
  }
  // The panel is not shown yet: nothing to verify; it is made key once it shows.
  Steps::recordTargetActive(*this);
  activity_.panelKeyAwaitingPresentation = true;
  co_return Outcome<void>();
}

boost::asio::awaitable<CompanionExplicitTargetActivationResult>
CompanionPresentationCoordinator::activateTargetExplicitly() {
  if (!std::holds_alternative<CompanionPresentationState::visible>(published_.presentationState.value)) {
    co_return std::unexpected(ExplicitFailure::presentationNotVisible());
  }
  if (!snapshots_.latestSnapshot) co_return std::unexpected(ExplicitFailure::snapshotUnavailable());
  if (tasks_.activation || tasks_.explicitTargetActivation) {
    co_return std::unexpected(ExplicitFailure::activationAlreadyInProgress());
  }
  // A full-screen tile, or no recorded mode: the panel is not made key.
  const bool makesPanelKey = snapshots_.currentPresentationMode == CompanionPresentationMode::desktopAttachment;
  auto outcome = std::make_shared<Steps::ExplicitActivationDelivery::Outcome>();
  WeakCoordinator weak = weak_from_this();
  tasks_.explicitTargetActivation.emplace(
      executor_, Steps::runExplicitTargetActivation(
                     weak, clock_, given_.target.activator,
                     Steps::activationRequest(*this, WindowSnapshotToken::of(*snapshots_.latestSnapshot)),
                     makesPanelKey, Steps::ExplicitActivationDelivery(outcome)));
  // Not the task's join: a stop joins the task while it settles it.
  auto result = co_await outcome->wait();
  // The coordinator may have gone meanwhile: only a live one is touched.
  if (auto self = weak.lock()) self->tasks_.explicitTargetActivation.reset();
  co_return result;
}

boost::asio::awaitable<CompanionExplicitTargetActivationResult> Steps::runExplicitTargetActivation(
    WeakCoordinator weak, foundation::Clock& clock, std::shared_ptr<CompanionTargetActivating> activator,
    CompanionTargetActivationRequest request, bool makesPanelKey, ExplicitActivationDelivery delivery) {
  if (weak.expired()) co_return delivery.deliver(std::unexpected(ExplicitFailure::coordinatorUnavailable()));
  co_await foregroundInputEnded();
  auto activated = co_await activateTargetWithinDeadline(clock, std::move(activator), std::move(request));
  if (!activated)
    co_return delivery.deliver(std::unexpected(ExplicitFailure::activation(std::move(activated.error()))));
  co_await foregroundInputEnded();
  auto self = weak.lock();
  if (!self) co_return delivery.deliver(std::unexpected(ExplicitFailure::coordinatorUnavailable()));
  if (!self->isRunning()) co_return delivery.deliver(std::unexpected(cancelledActivation()));
  if (auto completed = completeTargetActivation(*self, makesPanelKey); !completed) {
    co_return delivery.deliver(std::unexpected(ExplicitFailure::presentation(std::move(completed.error()))));
  }
  co_return delivery.deliver({});
}

}  // namespace wayfern
