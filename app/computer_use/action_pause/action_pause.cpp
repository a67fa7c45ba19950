#include "app/computer_use/action_pause/action_pause.hpp"

#include <condition_variable>
#include <mutex>

namespace wayfern {

bool MacOSComputerSteadyPause::pause(std::chrono::nanoseconds length, const std::stop_token& cancellation) const {
  std::mutex mutex;
  std::condition_variable_any wakeup;
  std::unique_lock lock(mutex);
  // Nothing notifies but the stop request, so the predicate is the cancellation alone.
  wakeup.wait_until(lock, cancellation, std::chrono::steady_clock::now() + length, [] { return false; });
  return !cancellation.stop_requested();
}

}  // namespace wayfern
