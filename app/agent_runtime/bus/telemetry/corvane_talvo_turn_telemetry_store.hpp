#pragma once
// CorvaneTalvoTurnTelemetryStore: the analytics attributes of the most recent 1,000 turns, kept in
// the user defaults so they outlive the turn, the runtime and the application. One store serves the
// whole process; every operation reads the stored list afresh under the store's lock.
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/user_defaults.hpp"

namespace wayfern {

class CorvaneTalvoTurnTelemetryStore {
 public:
  using Attributes = std::map<std::string, std::string>;

  static constexpr std::string_view key = "ai.corvane.talvo.telemetry.turnAttribution.v3";
  static constexpr std::size_t maximumRecordCount = 1'000;

  // The defaults outlive the store.
  explicit CorvaneTalvoTurnTelemetryStore(platform::UserDefaults& defaults) : defaults_(defaults) {}

  // The attributes last recorded for the turn; empty when none are.
  Attributes attributes(std::string_view turnID) const;
  // Replaces any earlier record of the turn; the oldest records go beyond 1,000. A failed write
  // loses only this record.
  void record(const Attributes& attributes, std::string_view turnID);
  // The distinct services ("corvane", "vodidud") recorded for the thread's turns, sorted.
  std::vector<std::string> modelServices(std::string_view threadID) const;

 private:
  mutable std::mutex mutex_;
  platform::UserDefaults& defaults_;
};

}  // namespace wayfern
