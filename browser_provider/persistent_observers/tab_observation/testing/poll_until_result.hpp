#pragma once
// For tests: a page waiter polled as the run loop polls it, until it hands back its result. Bounded by
// time, not by a count of polls: how many polls fit before a waiter's deadline depends on the machine.
#include <chrono>
#include <optional>

namespace browser_provider::testing {

// The waiter's result; none when `patience` passes first.
template <class Waiter>
auto pollUntilResult(Waiter& waiter, std::chrono::milliseconds patience = std::chrono::seconds(30))
    -> decltype(waiter.poll()) {
  const auto end = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < end) {
    if (auto result = waiter.poll()) return result;
  }
  return std::nullopt;
}

}  // namespace browser_provider::testing
