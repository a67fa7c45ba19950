#pragma once
// MacOSComputerExactWindowForegroundPreparer: makes one window the active one before foreground input,
// through the window manager (the EWMH activation request), and watches for the manager to carry it
// out: at most `kActivationObservations` looks `kActivationObservationInterval` apart, the first at once;
// `prepare` then pauses `kSettleAfterActivation` (`kSettleInFront` for a window found in front). Over the agent's
// window activations (agent_window_activation.hpp) a request the person's takeover refuses fails
// `takenOverByUser`, and a window found active already is noted as the one the agent's input goes to. For pointer
// input it then waits, at most `kPointerSettleAttempts` times, until the caller's own check (the hit
// test of the pointer route) passes, since a raise can land after the focus. Where the agent's
// activations keep the person's keyboard (person_focus_keeper.hpp), the preparation first waits while
// the person types in a window of ours (`heldForPersonTyping` once that lasts), and answers the moment
// the caller holds while its input goes to the window: its end gives the person their keyboard back.
// Keyboard input also needs the keyboard itself: a window found active while a panel of ours holds the
// keyboard is activated again. Calls block: run them on the blocking executor.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <stop_token>

#include "app/computer_use/action_pause/action_pause.hpp"
#include "app/computer_use/input/foreground/agent_window_activation.hpp"
#include "app/computer_use/request_model/computer_action_evidence.hpp"
#include "platform/desktop/window_activation.hpp"

namespace wayfern {

struct MacOSComputerExactWindowForegroundFailure {
  enum class Case { activationMessageRejected, activationPostconditionTimedOut, takenOverByUser, heldForPersonTyping, cancelled };
  Case kind = Case::cancelled;
  std::int64_t code = 0;  // activationMessageRejected: the desktop's status
  ComputerApplicationActivationEvidence evidence;  // activationPostconditionTimedOut
  friend bool operator==(const MacOSComputerExactWindowForegroundFailure&,
                         const MacOSComputerExactWindowForegroundFailure&) = default;
};

class MacOSComputerExactWindowForegroundPreparer {
 public:
  static constexpr int kActivationObservations = 40;
  static constexpr std::chrono::milliseconds kActivationObservationInterval{10};
  static constexpr int kPointerSettleAttempts = 4;
  static constexpr std::chrono::milliseconds kPointerSettleInterval{100};
  // After `prepare`: the pause once the window was activated, and once it was found in front.
  static constexpr std::chrono::milliseconds kSettleAfterActivation{100};
  static constexpr std::chrono::milliseconds kSettleInFront{50};

  // Both must outlive the preparer.
  MacOSComputerExactWindowForegroundPreparer(platform::WindowActivation& activation, const MacOSComputerActionPause& pause);

  using Moment = MacOSComputerPersonFocusKeeper::Moment;
  enum class Input { window, keyboard };

  // `Input::keyboard` for keys, which go where the keyboard is; `Input::window` for an action on the
  // window in front.
  std::expected<Moment, MacOSComputerExactWindowForegroundFailure> prepare(std::uint32_t windowID, std::int32_t processID,
                                                                           const std::stop_token& cancellation,
                                                                           Input input = Input::window) const;
  // `targetResolves` answers whether the pointer target now resolves for foreground delivery; a target
  // that never does is left to the caller's own resolution to report.
  std::expected<Moment, MacOSComputerExactWindowForegroundFailure> prepareForPointer(
      std::uint32_t windowID, std::int32_t processID, const std::function<bool()>& targetResolves,
      const std::stop_token& cancellation) const;

 private:
  struct Brought {
    Moment moment;
    bool activated = false;  // false when the window was in front already
  };
  // The window in front (activated when it was not), without the settle pause.
  std::expected<Brought, MacOSComputerExactWindowForegroundFailure> bringToFront(std::uint32_t windowID, std::int32_t processID,
                                                                                const std::stop_token& cancellation,
                                                                                Input input) const;
  // Whether the window is active and, for keys, holds the keyboard.
  bool inFront(std::uint32_t windowID, std::int32_t processID, Input input) const;

  platform::WindowActivation& activation_;
  // `activation_` when it is the agent's window activations.
  MacOSComputerAgentWindowActivation* agent_;
  const MacOSComputerActionPause& pause_;
};

// The pointer's or the keyboard's reason (`RoutingFailure`) for a preparation that failed.
template <typename RoutingFailure>
RoutingFailure foregroundPreparationFailure(const MacOSComputerExactWindowForegroundFailure& failure) {
  using Case = typename RoutingFailure::Case;
  switch (failure.kind) {
    case MacOSComputerExactWindowForegroundFailure::Case::activationMessageRejected: {
      RoutingFailure rejected(Case::foregroundActivationMessageRejected);
      rejected.code = failure.code;
      return rejected;
    }
    case MacOSComputerExactWindowForegroundFailure::Case::activationPostconditionTimedOut: {
      RoutingFailure timedOut(Case::foregroundActivationPostconditionTimedOut);
      timedOut.activation = failure.evidence;
      return timedOut;
    }
    case MacOSComputerExactWindowForegroundFailure::Case::takenOverByUser: return RoutingFailure(Case::foregroundTakenOverByUser);
    case MacOSComputerExactWindowForegroundFailure::Case::heldForPersonTyping:
      return RoutingFailure(Case::foregroundHeldForPersonTyping);
    case MacOSComputerExactWindowForegroundFailure::Case::cancelled: break;
  }
  return RoutingFailure(Case::cancelled);
}

}  // namespace wayfern
