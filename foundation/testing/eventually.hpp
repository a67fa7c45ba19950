#pragma once
// For tests: wait for what another thread or process makes true, by polling it.
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace foundation::testing {

// How long a test waits for what another thread or process does before it fails: a loaded two-core
// machine can hold a thread back for seconds, and the limit only costs time when the test fails anyway.
inline constexpr std::chrono::seconds kWaitLimit{60};

// True once `condition()` holds; false when `limit` passes first. Looks every `interval`.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = kWaitLimit,
                std::chrono::milliseconds interval = std::chrono::milliseconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(interval);
  }
  return true;
}

// The first value `read()` gives that `holds` accepts, read again until one does; throws `what` (what
// never came) when the limit passes first.
template <typename Read, typename Holds>
auto readUntil(Read read, Holds holds, const std::string& what) {
  std::optional<decltype(read())> value;
  if (!eventually([&] { return holds(value.emplace(read())); })) throw std::runtime_error(what);
  return std::move(*value);
}

}  // namespace foundation::testing
