#pragma once
// The settings as the settings service hands them out: values at one revision.
#include <optional>

#include "app/shared_values/settings_revision.hpp"
#include "app/agent_ids/thread_id.hpp"
#include "app/shared_values/thread_permission_recovery_snapshot.hpp"
#include "app/shared_values/wayfern_settings_values.hpp"
#include "foundation/json/json_record.hpp"

namespace wayfern {

struct WayfernSettingsSnapshot {
  SettingsRevision revision;
  WayfernSettingsValues values;

  // The first stored recovery snapshot of the thread; validated values hold at most one.
  std::optional<ThreadPermissionRecoverySnapshot> threadPermissionRecoverySnapshot(const ThreadID& threadID) const;

  friend bool operator==(const WayfernSettingsSnapshot&, const WayfernSettingsSnapshot&) = default;
};
FOUNDATION_JSON_RECORD(WayfernSettingsSnapshot, revision, values)


// {"revision": {"rawValue": n}, "values": {...}}, both required.

}  // namespace wayfern
