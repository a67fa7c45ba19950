#include "app/computer_use/input/foreground/blocking_pause.hpp"

#include <condition_variable>
#include <mutex>

namespace wayfern {

void MacOSComputerSteadyBlockingPause::sleep(std::chrono::microseconds duration, const std::stop_token& cancellation) {
  std::mutex mutex;
  std::condition_variable_any woken;
  std::unique_lock lock(mutex);
  woken.wait_for(lock, cancellation, duration, [] { return false; });
}

}  // namespace wayfern
