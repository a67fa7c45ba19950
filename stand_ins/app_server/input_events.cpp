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

InputEvent InputEventQueue::pop() {
  std::unique_lock lock(mutex_);
  available_.wait(lock, [this] { return !events_.empty(); });
  InputEvent event = std::move(events_.front());
  events_.pop_front();
  return event;
}

}  // namespace stand_in
