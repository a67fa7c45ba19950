#pragma once
// Where one scan's time goes: whole milliseconds and counts per step key ("observationMs", "captureMs",
// "captureRecoveryMs", "ocrMs", "ocrRecoveryMs", "scrollMs", "registrationMs", "compositionMs"), and the
// scan's deadline, which decides whether a retry still fits. Shared by every step of one scan, whichever
// executor it runs on: the maps change only under the lock.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "foundation/concurrency/clock.hpp"
#include "foundation/json/json.hpp"

namespace wayfern {

class MacOSComputerScanScrollMetrics {
 public:
  struct State {
    std::map<std::string, std::int64_t, std::less<>> milliseconds;
    std::map<std::string, std::int64_t, std::less<>> counts;
    friend bool operator==(const State&, const State&) = default;
  };

  // The deadline is `timeoutMilliseconds` from now on `clock`, which must outlive the metrics.
  MacOSComputerScanScrollMetrics(const foundation::Clock& clock, std::int64_t timeoutMilliseconds);

  // Adds the whole milliseconds since `start` (the fraction dropped) and one count under `key`.
  void record(std::string_view key, foundation::Clock::TimePoint start);
  // One count and no time: a recovery.
  void recordOccurrence(std::string_view key) { record(key, clock_.now()); }
  foundation::Clock::TimePoint deadline() const { return deadline_; }
  // True while the present instant lies strictly before the deadline.
  bool beforeDeadline() const { return clock_.now() < deadline_; }
  foundation::Clock::TimePoint now() const { return clock_.now(); }
  State state() const;
  // {key: milliseconds..., "counts": {key: count...}}
  foundation::Json jsonValue() const;

 private:
  const foundation::Clock& clock_;
  const foundation::Clock::TimePoint deadline_;
  mutable std::mutex mutex_;
  State state_;
};

}  // namespace wayfern
