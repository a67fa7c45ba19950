// Once a second while the panel is shown on the desktop: is the target still the active window, and does
// the panel still stand where and how it should? A reading that differs from what the coordinator
// believes is handled like a live event; a failed reading is recorded and the checks go on.
#include <boost/system/system_error.hpp>
#include <chrono>
#include <utility>
#include <variant>

#include "app/companion/presentation/coordinator/companion_target_activity_steps.hpp"

namespace wayfern {

namespace {

using Steps = CompanionTargetActivitySteps;
using VerificationFailure = CompanionTargetActivityVerificationFailure;

constexpr std::chrono::seconds kVerificationPeriod{1};

bool isSuppressionInactive(const CompanionSpacePresentationSuppression& suppression) {
  return std::holds_alternative<CompanionSpacePresentationSuppression::inactive>(suppression.value);
}

}  // namespace

void CompanionPresentationCoordinator::updateTargetActivityVerification() {
  // None unless a panel is visible on the desktop (not in a full-screen tile).
  if (!given_.presenter->visibleDesktopPanelLevel()) {
    stopTargetActivityVerification();
    return;
  }
  if (tasks_.targetActivityVerification || !isRunning()) return;
  const foundation::Uuid run = foundation::Uuid::random();
  activity_.targetActivityVerificationID = run;
  tasks_.targetActivityVerification.emplace(spawn(Steps::runTargetActivityVerification(weak_from_this(), run)));
}

void CompanionPresentationCoordinator::stopTargetActivityVerification() {
  activity_.targetActivityVerificationID.reset();
  cancelTask(tasks_.targetActivityVerification);
}

bool Steps::isCurrentVerification(const Coordinator& self, const foundation::Uuid& run) {
  return self.isRunning() && self.activity_.targetActivityVerificationID == run;
}

boost::asio::awaitable<void> Steps::runTargetActivityVerification(WeakCoordinator weak, foundation::Uuid run) {
  for (;;) {
    foundation::Clock* clock = nullptr;
    if (auto self = weak.lock(); self && isCurrentVerification(*self, run)) {
      clock = &self->clock_;
    } else {
      co_return;
    }
    bool sleepFailed = false;
    try {
      co_await clock->sleepUntilContinuous(clock->continuousNow() + kVerificationPeriod);
    } catch (const boost::system::system_error& error) {
      if (error.code() == boost::asio::error::operation_aborted) co_return;
      sleepFailed = true;
    } catch (...) {
      sleepFailed = true;
    }
    auto self = weak.lock();
    if (!self) co_return;
    if (sleepFailed) {
      finishTargetActivityVerification(*self, run, VerificationFailure::clock());
      co_return;
    }
    if (!isCurrentVerification(*self, run) || !co_await verifyTargetActivity(*self, run)) co_return;
  }
}

void Steps::finishTargetActivityVerification(Coordinator& self, const foundation::Uuid& run,
                                             VerificationFailure failure) {
  if (self.activity_.targetActivityVerificationID != run) return;
  setLastVerificationFailure(self, std::move(failure));
  self.activity_.targetActivityVerificationID.reset();
  // The run is ending by itself: it is let go, not cancelled.
  self.releaseRunningTask(self.tasks_.targetActivityVerification);
}

boost::asio::awaitable<bool> Steps::verifyTargetActivity(Coordinator& self, foundation::Uuid run) {
  auto& activity = self.activity_;
  const WindowIdentity& target = self.given_.activationContext.resolvedIdentity;
  const auto frontmost = self.given_.sources.applicationActivationSource->frontmostApplicationProcessID();
  if (!frontmost) {
    co_return co_await recordVerificationFailure(self, run, VerificationFailure::application(frontmost.error()),
                                                 std::nullopt);
  }
  const bool scopeUnresolved = std::holds_alternative<CompanionApplicationActivationDisplayScope::unresolved>(
      activity.applicationActivationDisplayScope.value);
  if (activity.frontmostProcessID != *frontmost || scopeUnresolved)
    co_await self.handleApplicationActivation(*frontmost);
  if (activity.targetActivityVerificationID != run) co_return false;

  if (*frontmost == target.processID) {
    auto focused = co_await self.given_.sources.focusedWindowSource->readFocusedWindow(*frontmost);
    if (!focused) {
      co_return co_await recordVerificationFailure(
          self, run, VerificationFailure::focusedWindow(std::move(focused.error())), *frontmost);
    }
    if (focusedWindowEventChangesState(self, *focused)) co_await self.handleFocusedWindowEvent(std::move(*focused));
    if (activity.targetActivityVerificationID != run) co_return false;
  }

  setLastVerificationFailure(self, std::nullopt);
  reapplyTargetApplicationState(self);
  co_return co_await verifyDesktopAttachment(self, run);
}

bool Steps::focusedWindowEventChangesState(const Coordinator& self, const FocusedWindowDiscoveryEvent& event) {
  const auto& recorded = self.activity_.focusedWindowIdentity;
  return std::visit(
      CaseVisitor{
          [&](const FocusedWindowDiscoveryEvent::focused& focused) { return recorded != focused.identity; },
          [&](const FocusedWindowDiscoveryEvent::unavailable& unavailable) {
            return unavailable.processID != self.given_.activationContext.resolvedIdentity.processID ||
                   recorded.has_value();
          },
          [](const FocusedWindowDiscoveryEvent::sourceFailed&) { return true; },
      },
      event.value);
}

boost::asio::awaitable<bool> Steps::recordVerificationFailure(Coordinator& self, foundation::Uuid run,
                                                              VerificationFailure failure,
                                                              std::optional<std::int32_t> frontmostProcessID) {
  if (self.activity_.targetActivityVerificationID != run) co_return false;
  // Until a later reading or event says otherwise, the target's application counts as not active.
  self.activity_.frontmostProcessID = frontmostProcessID;
  self.activity_.focusedWindowIdentity.reset();
  setLastVerificationFailure(self, std::move(failure));
  reapplyTargetApplicationState(self);
  co_return co_await verifyDesktopAttachment(self, run);
}

boost::asio::awaitable<bool> Steps::verifyDesktopAttachment(Coordinator& self, foundation::Uuid run) {
  if (!isCurrentVerification(self, run)) co_return false;
  const bool attachedOnTheDesktop =
      std::holds_alternative<CompanionPresentationState::visible>(self.published_.presentationState.value) &&
      self.snapshots_.currentPresentationMode == CompanionPresentationMode::desktopAttachment &&
      !self.drag_.dragContext && !self.room_.pendingGeometryObservation &&
      isSuppressionInactive(self.drag_.spacePresentationSuppression);
  if (attachedOnTheDesktop) {
    auto revalidated = co_await self.given_.presenter->revalidateDesktopAttachment();
    if (!revalidated && self.activity_.targetActivityVerificationID == run) {
      setLastVerificationFailure(self, VerificationFailure::desktopAttachment(std::move(revalidated.error())));
    }
  }
  co_return self.activity_.targetActivityVerificationID == run;
}

void Steps::setLastVerificationFailure(Coordinator& self, std::optional<VerificationFailure> failure) {
  auto& recorded = self.published_.lastTargetActivityVerificationFailure;
  if (recorded == failure) return;
  recorded = std::move(failure);
  self.observers_.notify(CompanionPresentationCoordinator::Field::lastTargetActivityVerificationFailure);
}

}  // namespace wayfern
