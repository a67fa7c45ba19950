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

foundation::Json toJSON(const WayfernSettingsSnapshot& snapshot) {
  return foundation::JsonObjectWriter().set("revision", snapshot.revision).set("values", snapshot.values).done();
}

foundation::Decoded<WayfernSettingsSnapshot> fromJSON(const foundation::Json& json,
                                                      foundation::JsonTag<WayfernSettingsSnapshot>) {
  FOUNDATION_TRY(reader, foundation::JsonObjectReader::of(json));
  FOUNDATION_TRY(revision, reader.required<SettingsRevision>("revision"));
  FOUNDATION_TRY(values, reader.required<WayfernSettingsValues>("values"));
  return WayfernSettingsSnapshot{revision, std::move(values)};
}

}  // namespace wayfern
