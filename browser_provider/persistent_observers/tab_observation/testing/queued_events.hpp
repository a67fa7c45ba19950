#pragma once
// For tests playing the broker: the queues of events it hands out one per dequeue.
#include <deque>
#include <utility>

#include "foundation/json/json.hpp"

namespace browser_provider::testing {

// The front of `queue`, taken out; JSON null when it is empty, as the broker answers an empty queue.
inline foundation::Json popFront(std::deque<foundation::Json>& queue) {
  if (queue.empty()) return nullptr;
  foundation::Json front = std::move(queue.front());
  queue.pop_front();
  return front;
}

}  // namespace browser_provider::testing
