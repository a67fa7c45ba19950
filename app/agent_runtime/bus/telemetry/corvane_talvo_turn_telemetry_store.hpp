#pragma once
// CorvaneTalvoTurnTelemetryStore: the analytics attributes of the most recent 1,000 turns, kept in
// the user defaults so they outlive the turn, the runtime and the application. One store serves the
// whole process. The records are read from the defaults once and kept in memory: readers share an
// immutable snapshot, and a change replaces it. Given a blocking executor, the defaults are written
// there, coalesced (one write at a time, of the latest records), so no turn waits for the disk;
// without one, every change is written at once.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/json/json.hpp"
#include "platform/deferred_user_defaults_writes.hpp"
#include "platform/user_defaults.hpp"

namespace wayfern {

class CorvaneTalvoTurnTelemetryStore {
 public:
  using Attributes = std::map<std::string, std::string>;

  static constexpr std::string_view key = "ai.corvane.talvo.telemetry.turnAttribution.v3";
  static constexpr std::size_t maximumRecordCount = 1'000;

  // The defaults and the executor outlive the store.
  explicit CorvaneTalvoTurnTelemetryStore(platform::UserDefaults& defaults, foundation::BlockingExecutor* blocking = nullptr);
  CorvaneTalvoTurnTelemetryStore(const CorvaneTalvoTurnTelemetryStore&) = delete;
  CorvaneTalvoTurnTelemetryStore& operator=(const CorvaneTalvoTurnTelemetryStore&) = delete;

  // The attributes last recorded for the turn; empty when none are.
  Attributes attributes(std::string_view turnID) const;
  // Replaces any earlier record of the turn; the oldest records go beyond 1,000. A failed write
  // loses only what was not written before.
  void record(const Attributes& attributes, std::string_view turnID);
  // The distinct services ("corvane", "vodidud") recorded for the thread's turns, sorted.
  std::vector<std::string> modelServices(std::string_view threadID) const;

  // Blocks until every recorded change is in the defaults (or a write has failed), at most a few seconds.
  void waitUntilWritten();

 private:
  using Records = std::shared_ptr<const foundation::JsonArray>;

  Records snapshot() const;

  mutable std::mutex mutex_;
  Records records_;  // mutex_
  // Its destruction waits for the write under way, so the latest records are in the defaults.
  platform::DeferredUserDefaultsWrites writes_;
};

}  // namespace wayfern
