#include "app/shared_values/wayfern_settings_snapshot.hpp"

#include <algorithm>

namespace wayfern {

std::optional<ThreadPermissionRecoverySnapshot> WayfernSettingsSnapshot::threadPermissionRecoverySnapshot(
    const ThreadID& threadID) const {
  const auto& snapshots = values.threadPermissionRecoverySnapshots;
  const auto found = std::ranges::find(snapshots, threadID, &ThreadPermissionRecoverySnapshot::threadID);
  if (found == snapshots.end()) return std::nullopt;
  return *found;
}

}  // namespace wayfern
