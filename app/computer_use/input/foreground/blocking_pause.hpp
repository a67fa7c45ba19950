#pragma once
// MacOSComputerBlockingPause: a blocking wait of the input code's own threads, cut short once the
// task is cancelled. Tests pass one that only records what it was asked to wait.
#include <chrono>
#include <stop_token>

namespace wayfern {

class MacOSComputerBlockingPause {
 public:
  virtual ~MacOSComputerBlockingPause() = default;
  virtual void sleep(std::chrono::microseconds duration, const std::stop_token& cancellation) = 0;
};

// Waits on the monotonic clock; returns early when `cancellation` is requested.
class MacOSComputerSteadyBlockingPause final : public MacOSComputerBlockingPause {
 public:
  void sleep(std::chrono::microseconds duration, const std::stop_token& cancellation) override;
};

}  // namespace wayfern
