#pragma once
// A pause for tests on the virtual clock: it moves the clock by the length asked for, so deadlines see
// the time the waits take, keeps the lengths, and then runs `afterPause` (what the target does meanwhile).
#include <chrono>
#include <functional>
#include <vector>

#include "app/computer_use/action_pause/action_pause.hpp"
#include "foundation/concurrency/virtual_clock.hpp"

namespace wayfern {

class VirtualActionPause final : public MacOSComputerActionPause {
 public:
  explicit VirtualActionPause(foundation::VirtualClock& clock) : clock_(clock) {}
  bool pause(std::chrono::nanoseconds length, const std::stop_token& cancellation) const override {
    if (cancellation.stop_requested()) return false;
    clock_.advance(std::chrono::duration_cast<foundation::Clock::Duration>(length));
    pauses.push_back(length);
    if (afterPause) afterPause();
    return true;
  }
  mutable std::vector<std::chrono::nanoseconds> pauses;
  std::function<void()> afterPause;

 private:
  foundation::VirtualClock& clock_;
};

}  // namespace wayfern
