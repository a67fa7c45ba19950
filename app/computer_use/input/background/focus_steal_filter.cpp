#include "app/computer_use/input/background/focus_steal_filter.hpp"

#include <algorithm>
#include <limits>

namespace wayfern {
namespace {

template <typename T>
void appendDistinct(std::vector<T>& list, T value) {
  if (list.size() < kFocusStealDiagnosticListLimit && std::ranges::find(list, value) == list.end()) list.push_back(value);
}

bool fitsInt32(std::int64_t value) {
  return value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max();
}

// A process id outside the 32-bit range names no process: kept as -1 in the lists.
std::int32_t processIDOrInvalid(std::int64_t value) { return fitsInt32(value) ? static_cast<std::int32_t>(value) : -1; }

void releaseStolenFocus(MacOSComputerFocusStealFilterSnapshot& snapshot, std::int64_t focusTheftID,
                        const MacOSComputerApplicationActivationSettler& settler) {
  std::int32_t status = -1;
  if (focusTheftID >= 0 && focusTheftID <= std::numeric_limits<std::uint32_t>::max()) {
    const auto id = static_cast<std::uint32_t>(focusTheftID);
    appendDistinct(snapshot.focusTheftIDs, id);
    const auto release = settler.releaseKeyFocus(id);
    switch (release.kind) {
      case MacOSComputerKeyFocusRelease::Case::released:
        status = 0;
        ++snapshot.releasedFocusTheftCount;
        break;
      case MacOSComputerKeyFocusRelease::Case::failed: status = release.status; break;
      case MacOSComputerKeyFocusRelease::Case::unavailable: status = -2; break;
    }
  }
  appendDistinct(snapshot.releaseStatuses, status);
}

}  // namespace

void MacOSComputerFocusStealFilterSnapshot::resetDiagnostics() {
  notificationCount = 0;
  subtypes.clear();
  targetProcessIDs.clear();
  subjectProcessIDs.clear();
  suppressedCount = 0;
  focusTheftIDs.clear();
  releaseStatuses.clear();
  releasedFocusTheftCount = 0;
}

ComputerFocusTheftEvidence MacOSComputerFocusStealFilterSnapshot::evidence(std::int32_t targetProcessID) const {
  return {targetProcessID, notificationCount, subtypes,        targetProcessIDs,       subjectProcessIDs,
          suppressedCount, focusTheftIDs,     releaseStatuses, releasedFocusTheftCount};
}

bool MacOSComputerFocusStealFilterSnapshot::isProtected(std::int64_t subject, FocusStealUptime now) const {
  if (!fitsInt32(subject)) return false;
  const auto process = static_cast<std::int32_t>(subject);
  if (!processIDs.contains(process)) return false;
  const auto action = syntheticActionUptimeNanoseconds.find(process);
  if (action == syntheticActionUptimeNanoseconds.end() || action->second > now) return false;
  if (externalInputUptimeNanoseconds && *externalInputUptimeNanoseconds <= now &&
      now - *externalInputUptimeNanoseconds < kExternalInputGraceNanoseconds) {
    return false;
  }
  return now - action->second < kSyntheticActionProtectionNanoseconds;
}

platform::FocusFilterVerdict filterFocusStreamEvent(MacOSComputerFocusStealFilterState& state,
                                                    const platform::FocusStreamEvent& event, FocusStealUptime now,
                                                    const MacOSComputerApplicationActivationSettler& settler) {
  using Type = platform::FocusStreamEventType;
  const std::lock_guard lock(state.lock);
  auto& snapshot = state.snapshot;
  switch (event.type) {
    case Type::leftMouseDown:
    case Type::rightMouseDown:
    case Type::otherMouseDown:
    case Type::keyDown:
      snapshot.externalInputUptimeNanoseconds = now;
      ++snapshot.externalInputSequence;
      return platform::FocusFilterVerdict::pass;
    case Type::notification: break;
  }
  ++snapshot.notificationCount;
  appendDistinct(snapshot.subtypes, event.subtype);
  appendDistinct(snapshot.targetProcessIDs, processIDOrInvalid(event.targetProcessID));
  appendDistinct(snapshot.subjectProcessIDs, processIDOrInvalid(event.subjectProcessID));
  if (!snapshot.isProtected(event.subjectProcessID, now)) return platform::FocusFilterVerdict::pass;
  if (event.subtype == platform::kFocusNotificationActivated) {
    ++snapshot.suppressedCount;
    return platform::FocusFilterVerdict::drop;
  }
  if (event.subtype == platform::kFocusNotificationKeyFocusTaken) releaseStolenFocus(snapshot, event.focusTheftID, settler);
  return platform::FocusFilterVerdict::pass;
}

FocusStealUptime uptimeNanoseconds(std::chrono::steady_clock::time_point time) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
}

}  // namespace wayfern
