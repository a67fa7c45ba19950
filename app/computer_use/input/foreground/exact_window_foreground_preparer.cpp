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

std::expected<void, MacOSComputerExactWindowForegroundFailure> MacOSComputerExactWindowForegroundPreparer::prepare(
    std::uint32_t windowID, std::int32_t processID, const std::stop_token& cancellation) const {
  if (cancellation.stop_requested()) return foregroundFailure(ForegroundFailure::Case::cancelled);
  if (activation_.activeWindow() == windowID) {
    if (agent_ != nullptr) agent_->inputGoesTo(windowID);
    return {};
  }
  if (const auto status = activation_.activateWindow(windowID); status != 0) {
    if (status == MacOSComputerAgentWindowActivation::kTakenOverByUserStatus) {
      return foregroundFailure(ForegroundFailure::Case::takenOverByUser);
    }
    auto failure = foregroundFailure(ForegroundFailure::Case::activationMessageRejected);
    failure.error().code = status;
    return failure;
  }
  for (int observation = 1; observation <= kActivationObservations; ++observation) {
    pause_.pause(kActivationObservationInterval, cancellation);
    if (cancellation.stop_requested()) return foregroundFailure(ForegroundFailure::Case::cancelled);
    if (activation_.activeWindow() == windowID) return {};
  }
  auto failure = foregroundFailure(ForegroundFailure::Case::activationPostconditionTimedOut);
  // The window manager gives the active window, not an application's active flag.
  failure.error().evidence = {true, kActivationObservations, processID, false, std::nullopt};
  return failure;
}

std::expected<void, MacOSComputerExactWindowForegroundFailure> MacOSComputerExactWindowForegroundPreparer::prepareForPointer(
    std::uint32_t windowID, std::int32_t processID, const std::function<bool()>& targetResolves,
    const std::stop_token& cancellation) const {
  if (auto prepared = prepare(windowID, processID, cancellation); !prepared) return prepared;
  for (int attempt = 0; attempt < kPointerSettleAttempts && !targetResolves(); ++attempt) {
    pause_.pause(kPointerSettleInterval, cancellation);
    if (cancellation.stop_requested()) return foregroundFailure(ForegroundFailure::Case::cancelled);
  }
  return {};
}

}  // namespace wayfern
