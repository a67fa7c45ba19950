#pragma once
// The short waits an action makes while the target settles after an effect. MacOSComputerSteadyPause
// blocks the calling thread on the steady clock and ends early when the task is cancelled.
#include <chrono>
#include <stop_token>

namespace wayfern {

class MacOSComputerActionPause {
 public:
  virtual ~MacOSComputerActionPause() = default;
  // False when the wait was ended by cancellation (or the task was cancelled already).
  virtual bool pause(std::chrono::nanoseconds length, const std::stop_token& cancellation) const = 0;
};

class MacOSComputerSteadyPause final : public MacOSComputerActionPause {
 public:
  bool pause(std::chrono::nanoseconds length, const std::stop_token& cancellation) const override;
};

}  // namespace wayfern
