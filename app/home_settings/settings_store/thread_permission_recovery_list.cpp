#include "app/home_settings/settings_store/thread_permission_recovery_list.hpp"

#include <algorithm>
#include <unordered_set>

namespace wayfern {

std::expected<std::vector<ThreadPermissionRecoverySnapshot>, SettingsStoreFailure> upsertThreadPermissionRecoverySnapshot(
    const std::vector<ThreadPermissionRecoverySnapshot>& current, const ThreadID& threadID,
    const std::string& workspacePath, const ResolvedPermissionConfiguration& configuration,
    const ConversationHistoryThreadPresence& presence) {
  if (!workspacePath.starts_with('/')) {
    return std::unexpected(SettingsStoreFailure::validation(SettingsValidationFailure::threadPermissionSnapshotInvalid(
        ThreadPermissionRecoveryValidationFailure::workspacePathInvalid)));
  }
  auto snapshot =
      ThreadPermissionRecoverySnapshot::initValidating(threadID, WorkspaceLocation::file(workspacePath), configuration);
  if (!snapshot) {
    return std::unexpected(
        SettingsStoreFailure::validation(SettingsValidationFailure::threadPermissionSnapshotInvalid(snapshot.error())));
  }

  std::vector<ThreadID> storedThreads;
  storedThreads.reserve(current.size());
  for (const auto& entry : current) storedThreads.push_back(entry.threadID());
  const std::unordered_set<ThreadID> gone = presence.goneThreads(storedThreads);

  std::vector<ThreadPermissionRecoverySnapshot> list;
  list.reserve(current.size() + 1);
  bool replacesEntry = false;
  for (const auto& entry : current) {
    if (entry.threadID() == threadID) {
      replacesEntry = true;
    } else if (!gone.contains(entry.threadID())) {
      list.push_back(entry);
    }
  }
  if (!replacesEntry && list.size() >= kMaximumThreadPermissionRecoverySnapshots) {
    return std::unexpected(SettingsStoreFailure::threadPermissionSnapshotLimitReached());
  }
  list.push_back(std::move(*snapshot));
  std::ranges::sort(list, {}, [](const ThreadPermissionRecoverySnapshot& entry) -> const std::string& {
    return entry.threadID().rawValue();
  });
  return list;
}

}  // namespace wayfern
