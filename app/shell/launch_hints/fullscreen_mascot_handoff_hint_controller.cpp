#include "app/shell/launch_hints/fullscreen_mascot_handoff_hint_controller.hpp"

#include <algorithm>
#include <boost/asio/co_spawn.hpp>

namespace wayfern {

std::shared_ptr<FullscreenMascotHandoffHintController> FullscreenMascotHandoffHintController::make(
    boost::asio::any_io_executor mainExecutor, foundation::Clock& clock, Collaborators collaborators) {
  return std::make_shared<FullscreenMascotHandoffHintController>(Token{}, std::move(mainExecutor), clock,
                                                                 std::move(collaborators));
}

FullscreenMascotHandoffHintController::FullscreenMascotHandoffHintController(Token,
                                                                             boost::asio::any_io_executor mainExecutor,
                                                                             foundation::Clock& clock,
                                                                             Collaborators collaborators)
    : mainExecutor_(std::move(mainExecutor)), clock_(clock), given_(std::move(collaborators)) {
  if (!given_.makeView) given_.makeView = [](const FullscreenMascotHandoffHintView& view) { return view.make(); };
}

void FullscreenMascotHandoffHintController::updateContext(MascotConditionalVisibility visibility,
                                                          SystemPermissionAuthorization accessibilityAuthorization) {
  const bool wasWanted = policy_.wants(currentContext_);
  currentContext_ = {std::move(visibility), accessibilityAuthorization};
  if (!policy_.wants(currentContext_)) {
    cancelPresentation();
    dismiss(true);
    return;
  }
  // Only the transition into the wanted context starts an attempt.
  if (hasResolvedOneTimeDecision_ || presentationRunning_ || wasWanted) return;
  std::erase_if(cancelledPresentations_, [](const auto& task) { return task.finished(); });
  if (presentationTask_ && !presentationTask_->finished())
    cancelledPresentations_.push_back(std::move(*presentationTask_));
  presentationCancelled_ = std::make_shared<bool>(false);
  presentationRunning_ = true;
  presentationTask_.emplace(mainExecutor_, present(weak_from_this(), presentationCancelled_));
}

void FullscreenMascotHandoffHintController::finish() {
  hasResolvedOneTimeDecision_ = true;
  cancelPresentation();
  dismiss(false);
}

void FullscreenMascotHandoffHintController::dismiss(bool animated) {
  cancelAutoDismiss();
  given_.presenter->dismiss(animated);
}

void FullscreenMascotHandoffHintController::hoverChanged(bool isHovering) {
  if (!given_.presenter->hasPanel() || !given_.presenter->isPanelVisible()) return;
  if (isHovering) {
    if (autoDismissDeadline_) {
      const auto left = *autoDismissDeadline_ - clock_.continuousNow();
      remainingAutoDismissDuration_ = std::max(std::chrono::nanoseconds::zero(), left);
    }
    cancelAutoDismiss();
    return;
  }
  if (remainingAutoDismissDuration_ > std::chrono::nanoseconds::zero()) {
    scheduleAutoDismiss(remainingAutoDismissDuration_);
  } else {
    dismiss(true);
  }
}

void FullscreenMascotHandoffHintController::scheduleAutoDismiss(std::chrono::nanoseconds duration) {
  if (autoDismissTask_) autoDismissTask_->cancel();
  autoDismissDeadline_ = clock_.continuousNow() + duration;
  autoDismissTask_.emplace(mainExecutor_, autoDismissAfter(weak_from_this(), clock_, *autoDismissDeadline_));
}

bool FullscreenMascotHandoffHintController::wantsNow() const {
  return given_.currentAccessibilityAuthorization() == SystemPermissionAuthorization::granted &&
         policy_.wants(currentContext_);
}

void FullscreenMascotHandoffHintController::cancelPresentation() {
  if (presentationCancelled_) *presentationCancelled_ = true;
  presentationCancelled_.reset();
  presentationRunning_ = false;
}

void FullscreenMascotHandoffHintController::cancelAutoDismiss() {
  if (autoDismissTask_) autoDismissTask_->cancel();
  autoDismissTask_.reset();
  autoDismissDeadline_.reset();
}

boost::asio::awaitable<void> FullscreenMascotHandoffHintController::present(Weak weak,
                                                                            std::shared_ptr<bool> cancelled) {
  // Every ending clears the running attempt, unless a newer one took its place.
  const auto ended = [&weak, &cancelled] {
    auto self = weak.lock();
    if (self && self->presentationCancelled_ == cancelled) {
      self->presentationRunning_ = false;
      self->presentationCancelled_.reset();
    }
  };
  auto self = weak.lock();
  if (!self || !self->wantsNow()) co_return ended();
  const std::shared_ptr<WayfernSettingsHandle> settings = self->given_.settings.handle();
  if (!settings) co_return ended();
  self.reset();  // not held across the settings' hop

  const SettingsStoreResult snapshot = co_await settings->currentSnapshot();
  self = weak.lock();
  if (!self || !snapshot) co_return ended();
  if (snapshot->values.hasShownFullscreenMascotHandoffHint) {
    self->hasResolvedOneTimeDecision_ = true;
    co_return ended();
  }
  if (!self->wantsNow()) co_return ended();
  const auto source = self->given_.activationSource();
  if (!source) co_return ended();
  const auto* geometry = std::get_if<WindowFact<WindowGeometry>::known>(&source->snapshot.geometry.value);
  if (geometry == nullptr) co_return ended();
  const auto frame = self->placementPolicy_.frame(geometry->candidate.value.visibleScreenFrame);
  if (!frame || !self->wantsNow()) co_return ended();
  self.reset();

  const SettingsStoreResult recorded = co_await settings->markFullscreenMascotHandoffHintShown();
  self = weak.lock();
  if (!self || !recorded) co_return ended();  // the decision stays open: a later transition tries again
  self->hasResolvedOneTimeDecision_ = true;
  // Cancellation counts from here only: a write begun is never cut short.
  if (*cancelled || !self->wantsNow()) co_return ended();

  const FullscreenMascotHandoffHintView view{self->given_.colorScheme ? self->given_.colorScheme() : ColorScheme::light,
                                             self->given_.appearance(),
                                             self->given_.figureDirectory,
                                             self->given_.locale ? self->given_.locale() : WayfernLanguage::english,
                                             [weak] {
                                               if (auto controller = weak.lock()) controller->dismiss(true);
                                             },
                                             [weak](bool isHovering) {
                                               if (auto controller = weak.lock()) controller->hoverChanged(isHovering);
                                             }};
  if (self->given_.presenter->show(self->given_.makeView(view), *frame)) {
    self->remainingAutoDismissDuration_ = kAutoDismissDuration;
    self->scheduleAutoDismiss(kAutoDismissDuration);
  }
  ended();
}

boost::asio::awaitable<void> FullscreenMascotHandoffHintController::autoDismissAfter(
    Weak weak, foundation::Clock& clock, foundation::ContinuousClock::time_point deadline) {
  co_await clock.sleepUntilContinuous(deadline);  // a cancelled sleep throws and ends the task
  // A timer cancelled or rescheduled while its sleep was ending has its deadline gone.
  auto self = weak.lock();
  if (self && self->autoDismissDeadline_ == deadline) self->dismiss(true);
}

}  // namespace wayfern
