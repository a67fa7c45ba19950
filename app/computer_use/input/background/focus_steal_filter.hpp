#pragma once
// The state the focus-steal preventer shares with its filter on the focus stream, and the filter's
// decisions. A notification about a protected process counts as caused by synthetic focus while that
// process's last synthetic action is under 1 s old, unless a person pressed a button or key in the last
// 1.05 s: then the focus change is theirs. Such a notification of the focus moving (subtype 2) is
// dropped; one of the key focus taken (0xF102) gives it back at once and passes. Every person's press
// counts in the external input sequence, which only grows.
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "app/computer_use/input/background/application_activation_settler.hpp"
#include "app/computer_use/request_model/computer_scroll_window_routing_failure.hpp"
#include "platform/desktop/focus_event_stream.hpp"

namespace wayfern {

// Uptimes in nanoseconds, on the preventer's clock.
using FocusStealUptime = std::int64_t;

inline constexpr FocusStealUptime kSyntheticActionProtectionNanoseconds = 1'000'000'000;
inline constexpr FocusStealUptime kExternalInputGraceNanoseconds = 1'050'000'000;
inline constexpr FocusStealUptime kPreventionSettleNanoseconds = 1'050'000'000;
inline constexpr std::size_t kFocusStealDiagnosticListLimit = 12;

struct MacOSComputerFocusStealFilterSnapshot {
  std::set<std::int32_t> processIDs;
  std::map<std::int32_t, FocusStealUptime> syntheticActionUptimeNanoseconds;
  std::int64_t notificationCount = 0;
  std::vector<std::int64_t> subtypes;
  std::vector<std::int32_t> targetProcessIDs;
  std::vector<std::int32_t> subjectProcessIDs;
  std::int64_t suppressedCount = 0;
  std::vector<std::uint32_t> focusTheftIDs;
  std::vector<std::int32_t> releaseStatuses;
  std::int64_t releasedFocusTheftCount = 0;
  std::optional<FocusStealUptime> externalInputUptimeNanoseconds;
  std::uint64_t externalInputSequence = 0;

  // The diagnostics (notification count to released count) back to their initial values.
  void resetDiagnostics();
  // The diagnostics as a failure reports them, for `targetProcessID`.
  ComputerFocusTheftEvidence evidence(std::int32_t targetProcessID) const;
  // Whether a notification about `subject` at `now` counts as caused by synthetic focus.
  bool isProtected(std::int64_t subject, FocusStealUptime now) const;
};

// Shared by the preventer and the filter; every read and write of the snapshot holds `lock`.
struct MacOSComputerFocusStealFilterState {
  std::mutex lock;
  MacOSComputerFocusStealFilterSnapshot snapshot;
};

// What the filter does with one event at `now`; gives stolen key focus back through `settler`.
platform::FocusFilterVerdict filterFocusStreamEvent(MacOSComputerFocusStealFilterState& state,
                                                    const platform::FocusStreamEvent& event, FocusStealUptime now,
                                                    const MacOSComputerApplicationActivationSettler& settler);

FocusStealUptime uptimeNanoseconds(std::chrono::steady_clock::time_point time);

}  // namespace wayfern
