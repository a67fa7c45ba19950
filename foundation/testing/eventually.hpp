#pragma once
// For tests: wait for what another thread or process makes true, by polling it.
#include <chrono>
#include <thread>

namespace foundation::testing {

// True once `condition()` holds; false when `limit` passes first. Looks every `interval`.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(10),
                std::chrono::milliseconds interval = std::chrono::milliseconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(interval);
  }
  return true;
}

}  // namespace foundation::testing
