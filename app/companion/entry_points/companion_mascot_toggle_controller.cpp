#include "app/companion/entry_points/companion_mascot_toggle_controller.hpp"

#include <utility>

#include "app/companion/activation/companion_activation_controller.hpp"
#include "app/companion/entry_points/companion_window_opening.hpp"
#include "app/companion/host/companion_host_collection.hpp"
#include "app/companion/registry/companion_activation_registry.hpp"

namespace wayfern {

using CaptureState = CompanionMascotToggleController::MenuBarSourceCapture::State;

std::shared_ptr<CompanionMascotToggleController> CompanionMascotToggleController::make(
    boost::asio::any_io_executor mainExecutor, foundation::Clock& clock,
    std::shared_ptr<CompanionMascotTargetReading> mascot, CompanionEntryServices services) {
  return std::make_shared<CompanionMascotToggleController>(ConstructionToken{}, std::move(mainExecutor), clock,
                                                           std::move(mascot), std::move(services));
}

CompanionMascotToggleController::CompanionMascotToggleController(ConstructionToken,
                                                                 boost::asio::any_io_executor mainExecutor,
                                                                 foundation::Clock& clock,
                                                                 std::shared_ptr<CompanionMascotTargetReading> mascot,
                                                                 CompanionEntryServices services)
    : mainExecutor_(std::move(mainExecutor)),
      clock_(clock),
      mascot_(std::move(mascot)),
      services_(std::move(services)) {}

void CompanionMascotToggleController::toggleFromMascot() {
  if (actionRunning_) return;
  startAction({Mode::toggle, std::nullopt, {}});
}

void CompanionMascotToggleController::startNewTask() {
  if (actionRunning_) return;
  startAction({Mode::newTask, std::nullopt, {}});
}

void CompanionMascotToggleController::captureMenuBarSource() {
  menuBarSourceCapture_.prepare(actionRunning_, [this]() -> std::optional<MascotCompanionActivationSource> {
    auto source = mascot_->companionActivationSource();
    if (!source) return std::nullopt;
    return std::move(*source);
  });
}

void CompanionMascotToggleController::toggleCompanion(std::function<void()> onOpened) {
  if (actionRunning_) return;
  auto source = takeMenuBarSource();
  if (!source) return;
  startAction({Mode::toggle, std::move(source), std::move(onOpened)});
}

void CompanionMascotToggleController::startNewTaskFromMenuBar() {
  if (actionRunning_) return;
  auto source = takeMenuBarSource();
  if (!source) return;
  startAction({Mode::newTask, std::move(source), {}});
}

std::optional<MascotCompanionActivationSource> CompanionMascotToggleController::takeMenuBarSource() {
  auto taken = menuBarSourceCapture_.take();
  if (auto* available = std::get_if<CaptureState::Available>(&taken.state)) return std::move(available->target);
  if (std::holds_alternative<CaptureState::Unavailable>(taken.state)) return std::nullopt;
  auto source = mascot_->companionActivationSource();
  if (!source) return std::nullopt;
  return std::move(*source);
}

void CompanionMascotToggleController::startAction(Action action) {
  actionRunning_ = true;
  lastFailure_.reset();
  actionTask_.emplace(mainExecutor_, runAction(weak_from_this(), std::move(action)));
}

boost::asio::awaitable<void> CompanionMascotToggleController::runAction(
    std::weak_ptr<CompanionMascotToggleController> weak, Action action) {
  auto controller = weak.lock();
  if (!controller) co_return;
  auto outcome = co_await controller->perform(std::move(action));
  controller->actionRunning_ = false;
  if (outcome) co_return;
  controller->lastFailure_ = std::move(outcome).error();
  if (controller->failureObserver_) controller->failureObserver_(*controller->lastFailure_);
}

boost::asio::awaitable<CompanionMascotToggleController::Outcome> CompanionMascotToggleController::perform(
    Action action) {
  if (!action.source) {
    // A click or a key that came as the person activated a window finds the mascot still on its way.
    auto source = co_await settledCompanionActivationSource(*mascot_, clock_, kMascotSettlingPatience);
    if (!source) co_return std::unexpected(CompanionMascotToggleFailure::mascotTarget(std::move(source).error()));
    action.source = std::move(*source);
  }
  const WindowIdentity window = action.source->target.snapshotToken.identity;
  auto claim = co_await services_.registry->claimForWindow(window);
  if (!claim) co_return std::unexpected(CompanionMascotToggleFailure::registry(std::move(claim).error()));

  if (!*claim) {
    auto opened = co_await openCompanionForWindow(services_, window, action.source->snapshot.observationID,
                                                  CompanionInitialTargetActivationPolicy::preserveCurrentActivity);
    if (!opened) co_return std::unexpected(CompanionMascotToggleFailure::of(std::move(opened).error()));
    if (action.mode == Mode::newTask) co_return co_await startNewTaskIn(opened->activationID);
    if (action.onOpened) action.onOpened();
    co_return Outcome{};
  }
  const CompanionActivationClaim& held = **claim;
  if (!std::holds_alternative<CompanionActivationClaimLifecycle::active>(held.lifecycle.value)) {
    co_return std::unexpected(
        CompanionMascotToggleFailure::claimLifecycleNotToggleable(held.activationID, held.lifecycle));
  }
  if (action.mode == Mode::newTask) co_return co_await startNewTaskIn(held.activationID);
  close(held.activationID);
  co_return Outcome{};
}

boost::asio::awaitable<CompanionMascotToggleController::Outcome> CompanionMascotToggleController::startNewTaskIn(
    CompanionActivationID activationID) {
  auto host = services_.hosts->host(activationID);
  if (!host) co_return std::unexpected(CompanionMascotToggleFailure::hostCollection(std::move(host).error()));
  const auto outcome = (*host)->conversation()->requestNewTask();
  if (outcome == CompanionConversationNewTaskRequestOutcome::blocked) {
    co_return std::unexpected(CompanionMascotToggleFailure::conversationNewTaskBlocked(activationID));
  }
  co_return Outcome{};
}

void CompanionMascotToggleController::close(const CompanionActivationID& activationID) {
  // Counted as an in-flight operation and run as a task of the activation controller, so shutdown waits
  // for it; the toggle does not. Nothing happens once shutdown has begun.
  services_.activationController->requestClose(activationID);
}

}  // namespace wayfern
