// Which application is in front, which window of the target's process has the focus, and on which display
// the activated application's window lies.
#include <utility>
#include <variant>

#include "app/companion/presentation/coordinator/companion_target_activity_steps.hpp"

namespace wayfern {

namespace {

using Steps = CompanionTargetActivitySteps;
using Scope = CompanionApplicationActivationDisplayScope;
using UnavailableReason = CompanionApplicationActivationDisplayUnavailableReason;

std::uint32_t displayIDOf(const CompanionPlacementDisplayBoundary& boundary) {
  return std::visit([](const auto& chosen) { return chosen.displayID; }, boundary.value);
}

// Where a current answer of the resolver puts the activated window, seen from the companion's display.
Scope scopeOf(const CompanionApplicationActivationDisplayResolution& answer, std::uint32_t companionDisplayID) {
  if (!answer) return Scope::unavailable{UnavailableReason::resolutionFailed{answer.error()}};
  return std::visit(CaseVisitor{
                        [&](const CompanionApplicationActivationDisplayReading::available& available) -> Scope {
                          if (available.displayID == companionDisplayID) return Scope::companionDisplay{};
                          return Scope::otherDisplay{available.displayID};
                        },
                        [](const CompanionApplicationActivationDisplayReading::unavailable& unavailable) -> Scope {
                          return Scope::unavailable{unavailable.reason};
                        },
                    },
                    answer->value);
}

}  // namespace

boost::asio::awaitable<void> CompanionPresentationCoordinator::handleFocusedWindowEvent(
    FocusedWindowDiscoveryEvent event) {
  if (!isRunning()) co_return;
  const WindowIdentity& target = given_.activationContext.resolvedIdentity;
  if (const auto* failed = std::get_if<FocusedWindowDiscoveryEvent::sourceFailed>(&event.value)) {
    fail(Failure::focusedWindowObservation(failed->failure));
    co_return;
  }
  if (const auto* unavailable = std::get_if<FocusedWindowDiscoveryEvent::unavailable>(&event.value)) {
    if (unavailable->processID != target.processID) {
      fail(Failure::focusedWindowObservation(
          FocusedWindowDiscoveryFailure::processMismatch{target.processID, unavailable->processID}));
      co_return;
    }
    activity_.focusedWindowIdentity.reset();
    if (activity_.frontmostProcessID == unavailable->processID) {
      activity_.applicationActivationResolutionID.reset();
      activity_.applicationActivationDisplayScope =
          Scope::unavailable{UnavailableReason::noEligibleWindow{unavailable->processID}};
    }
    Steps::reapplyTargetApplicationState(*this);
    co_return;
  }
  const WindowIdentity focused = std::get<FocusedWindowDiscoveryEvent::focused>(event.value).identity;
  activity_.focusedWindowIdentity = focused;
  if (activity_.frontmostProcessID == target.processID) {
    if (focused != target) {
      co_await Steps::resolveApplicationActivationDisplay(*this, target.processID, focused, false);
      co_return;
    }
    Steps::markCompanionDisplay(*this);
  }
  Steps::reapplyTargetApplicationState(*this);
}

boost::asio::awaitable<void> CompanionPresentationCoordinator::handleApplicationActivation(std::int32_t processID) {
  activity_.frontmostProcessID = processID;
  const WindowIdentity& target = given_.activationContext.resolvedIdentity;
  const auto& focused = activity_.focusedWindowIdentity;
  // Another application, or the target's without a known focused window: its frontmost window decides.
  if (processID != target.processID || !focused) {
    co_await Steps::resolveApplicationActivationDisplay(*this, processID, {}, true);  // co_await-temporary: trivial
    co_return;
  }
  if (*focused == target) {
    Steps::markCompanionDisplay(*this);
    Steps::reapplyTargetApplicationState(*this);
    co_return;
  }
  co_await Steps::resolveApplicationActivationDisplay(*this, processID, *focused, false);
}

boost::asio::awaitable<void> CompanionTargetActivitySteps::resolveApplicationActivationDisplay(Coordinator& self,
                                                                                               std::int32_t processID,
                                                                                               WindowIdentity focused,
                                                                                               bool byProcess) {
  auto& activity = self.activity_;
  const foundation::Uuid resolution = foundation::Uuid::random();
  activity.applicationActivationResolutionID = resolution;
  activity.applicationActivationDisplayScope = Scope::unresolved{};
  reapplyTargetApplicationState(self);
  const auto& boundary = self.snapshots_.lastPlacementDisplayBoundary;
  if (!self.isRunning() || !boundary) co_return;
  const std::uint32_t companionDisplayID = displayIDOf(*boundary);
  const auto& resolver = *self.given_.displays.applicationActivationDisplayResolver;
  // Chosen apart from its await: g++ 12 destroys the result of a conditional expression inside a co_await twice.
  auto resolving = byProcess ? resolver.resolveProcessDisplay(processID) : resolver.resolveWindowDisplay(focused);
  const auto answer = co_await std::move(resolving);
  // Activations and focus changes went on meanwhile: only the answer to the current question applies.
  if (!self.isRunning() || activity.applicationActivationResolutionID != resolution ||
      activity.frontmostProcessID != processID || (!byProcess && activity.focusedWindowIdentity != focused)) {
    co_return;
  }
  activity.applicationActivationDisplayScope = scopeOf(answer, companionDisplayID);
  reapplyTargetApplicationState(self);
}

void CompanionTargetActivitySteps::markCompanionDisplay(Coordinator& self) {
  self.activity_.applicationActivationResolutionID.reset();
  self.activity_.applicationActivationDisplayScope = Scope::companionDisplay{};
}

void CompanionTargetActivitySteps::reapplyTargetApplicationState(Coordinator& self) {
  // While the target's desktop changes space the panel is held as it is; the facts are still kept.
  if (std::holds_alternative<CompanionSpacePresentationSuppression::inactive>(
          self.drag_.spacePresentationSuppression.value)) {
    self.applyTargetApplicationState();
  }
}

}  // namespace wayfern
