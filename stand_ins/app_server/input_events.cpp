#include "stand_ins/app_server/input_events.hpp"

#include <unistd.h>

namespace stand_in {

void InputGate::holdIfStopped() const {
  if (!stopped_.load()) return;
  for (;;) ::pause();
}

void InputEventQueue::push(InputEvent event) {
  {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }
  available_.notify_one();
}

std::optional<InputEvent> InputEventQueue::popBefore(std::optional<std::chrono::steady_clock::time_point> deadline) {
  std::unique_lock lock(mutex_);
  const auto arrived = [this] { return !events_.empty(); };
  if (!deadline) {
    available_.wait(lock, arrived);
  } else if (!available_.wait_until(lock, *deadline, arrived)) {
    return std::nullopt;
  }
  InputEvent event = std::move(events_.front());
  events_.pop_front();
  return event;
}

}  // namespace stand_in
