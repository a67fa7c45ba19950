#include "app/computer_use/input/foreground/exact_window_foreground_preparer.hpp"

namespace wayfern {

namespace {

using ForegroundFailure = MacOSComputerExactWindowForegroundFailure;

std::unexpected<ForegroundFailure> foregroundFailure(ForegroundFailure::Case kind) {
  ForegroundFailure failure;
  failure.kind = kind;
  return std::unexpected(std::move(failure));
}

}  // namespace

MacOSComputerExactWindowForegroundPreparer::MacOSComputerExactWindowForegroundPreparer(platform::WindowActivation& activation,
                                                                                       const MacOSComputerActionPause& pause)
    : activation_(activation), agent_(dynamic_cast<MacOSComputerAgentWindowActivation*>(&activation)), pause_(pause) {}

bool MacOSComputerExactWindowForegroundPreparer::inFront(std::uint32_t windowID, std::int32_t processID, Input input) const {
  if (activation_.activeWindow() != windowID) return false;
  auto* keeper = agent_ != nullptr ? agent_->personFocus() : nullptr;
  return input == Input::window || keeper == nullptr || keeper->keyboardIsWith(processID);
}

std::expected<MacOSComputerExactWindowForegroundPreparer::Moment, MacOSComputerExactWindowForegroundFailure>
MacOSComputerExactWindowForegroundPreparer::prepare(std::uint32_t windowID, std::int32_t processID,
                                                    const std::stop_token& cancellation, Input input) const {
  auto brought = bringToFront(windowID, processID, cancellation, input);
  if (!brought) return std::unexpected(std::move(brought).error());
  // The toolkit takes the focus the manager gives in its own time: input sent at once can miss it.
  if (!pause_.pause(brought->activated ? kSettleAfterActivation : kSettleInFront, cancellation) ||
      cancellation.stop_requested()) {
    return foregroundFailure(ForegroundFailure::Case::cancelled);
  }
  return std::move(brought->moment);
}

std::expected<MacOSComputerExactWindowForegroundPreparer::Brought, MacOSComputerExactWindowForegroundFailure>
MacOSComputerExactWindowForegroundPreparer::bringToFront(std::uint32_t windowID, std::int32_t processID,
                                                         const std::stop_token& cancellation, Input input) const {
  if (cancellation.stop_requested()) return foregroundFailure(ForegroundFailure::Case::cancelled);
  Moment moment;
  if (auto* keeper = agent_ != nullptr ? agent_->personFocus() : nullptr) {
    auto begun = keeper->begin(input == Input::keyboard, pause_, cancellation);
    if (!begun) {
      return foregroundFailure(begun.error() == MacOSComputerPersonFocusKeeper::Refusal::personTyping
                                   ? ForegroundFailure::Case::heldForPersonTyping
                                   : ForegroundFailure::Case::cancelled);
    }
    moment = std::move(*begun);
  }
  if (inFront(windowID, processID, input)) {
    if (agent_ != nullptr) agent_->inputGoesTo(windowID);
    return Brought{std::move(moment), false};
  }
  if (const auto status = activation_.activateWindow(windowID); status != 0) {
    if (status == MacOSComputerAgentWindowActivation::kTakenOverByUserStatus) {
      return foregroundFailure(ForegroundFailure::Case::takenOverByUser);
    }
    auto failure = foregroundFailure(ForegroundFailure::Case::activationMessageRejected);
    failure.error().code = status;
    return failure;
  }
  // The first look comes at once, each later one after a pause: 40 looks, 39 pauses.
  for (int observation = 1;; ++observation) {
    if (cancellation.stop_requested()) return foregroundFailure(ForegroundFailure::Case::cancelled);
    if (inFront(windowID, processID, input)) return Brought{std::move(moment), true};
    if (observation == kActivationObservations) break;
    if (!pause_.pause(kActivationObservationInterval, cancellation)) return foregroundFailure(ForegroundFailure::Case::cancelled);
  }
  auto failure = foregroundFailure(ForegroundFailure::Case::activationPostconditionTimedOut);
  failure.error().evidence = {true, kActivationObservations, processID, false, std::nullopt};
  // The window manager gives the active window, not an application's active flag: the application in
  // front is the owner of the active window, where the window list tells it.
  if (const auto active = activation_.activeWindow(); active && agent_ != nullptr) {
    const auto front = agent_->ownerOf(*active);
    failure.error().evidence.lastFrontmostProcessID = front;
    failure.error().evidence.lastApplicationActive = front == processID;
  }
  return failure;
}

std::expected<MacOSComputerExactWindowForegroundPreparer::Moment, MacOSComputerExactWindowForegroundFailure>
MacOSComputerExactWindowForegroundPreparer::prepareForPointer(std::uint32_t windowID, std::int32_t processID,
                                                              const std::function<bool()>& targetResolves,
                                                              const std::stop_token& cancellation) const {
  auto brought = bringToFront(windowID, processID, cancellation, Input::window);
  if (!brought) return std::unexpected(std::move(brought).error());
  for (int attempt = 0; attempt < kPointerSettleAttempts && !targetResolves(); ++attempt) {
    pause_.pause(kPointerSettleInterval, cancellation);
    if (cancellation.stop_requested()) return foregroundFailure(ForegroundFailure::Case::cancelled);
  }
  return std::move(brought->moment);
}

}  // namespace wayfern
