#pragma once
// ScriptTimerTable: the timers a worker's scripts schedule through its natives. The worker's own run loop
// fires them: it asks for the due ids, takes each entry still present and calls it, and waits for input
// at most until the next deadline. Time comes from the injected clock (monotonic, stops while the
// machine sleeps), so tests move it by hand.
#include <chrono>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "foundation/concurrency/clock.hpp"
#include "libs/javascript_engine/javascript_value.hpp"

namespace javascript_engine {

class ScriptTimerTable {
 public:
  static constexpr std::size_t kMaximumEntries = 64;
  static constexpr double kMaximumDelayMilliseconds = 60'000;
  static constexpr std::int64_t kLargestIdentifier = 9'007'199'254'740'991;  // 2^53 - 1
  static constexpr std::chrono::milliseconds kLongestWait{60'000};

  explicit ScriptTimerTable(const foundation::Clock& clock) : clock_(clock) {}

  // The new timer's id (from 1, never reused), or 0 when refused: a callback that is no object, a
  // delay that is not a finite number from 0 through 60,000 ms, a full table, or ids used up. A refused
  // timer uses no id.
  std::int64_t schedule(const JavaScriptValue& callback, double delayMilliseconds);
  // An unknown id is ignored.
  void cancel(std::int64_t identifier);
  // The id counter keeps its value.
  void clear();

  // The ids due at `now`, by deadline then id.
  std::vector<std::int64_t> dueIdentifiers() const;
  // Removes the entry and gives its callback; nothing when it was cancelled meanwhile.
  std::optional<JavaScriptValue> take(std::int64_t identifier);
  // How long input may be awaited before the next timer is due: whole milliseconds rounded up, at most
  // 60,000; nothing while no timer exists (wait without bound).
  std::optional<std::chrono::milliseconds> wait() const;

  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    foundation::Clock::TimePoint deadline;
    JavaScriptValue callback;
  };

  const foundation::Clock& clock_;
  std::unordered_map<std::int64_t, Entry> entries_;
  std::int64_t lastIdentifier_ = 0;
};

}  // namespace javascript_engine
