#pragma once
// The settings' list of per-thread permission recovery snapshots: one entry per thread, sorted by
// thread id, and bounded so that it can never fill the settings file and so block every other setting.
#include <cstddef>
#include <expected>
#include <string>
#include <vector>

#include "app/shared_values/resolved_permission_configuration.hpp"
#include "app/shared_values/settings_store_failure.hpp"
#include "app/agent_ids/thread_id.hpp"
#include "app/shared_values/thread_permission_recovery_snapshot.hpp"
#include "app/shared_values/conversation_history_thread_presence.hpp"
#include "app/home_settings/settings_store/persisted_settings_envelope.hpp"

namespace wayfern {

inline constexpr std::size_t kMaximumThreadPermissionRecoverySnapshots = 1'000;
// A recording may take the settings file to three quarters of its limit; the rest stays for the others.
inline constexpr std::size_t kMaximumSettingsBytesAfterRecoveryRecord = kMaximumSettingsFileBytes / 4 * 3;

// The list with the thread's snapshot inserted or replaced. The path must begin with "/" and, with the
// configuration, pass the snapshot's validating constructor (else validation with
// threadPermissionSnapshotInvalid). Entries of threads the history reports gone are dropped first; a
// new thread beyond 1,000 entries fails with threadPermissionSnapshotLimitReached.
std::expected<std::vector<ThreadPermissionRecoverySnapshot>, SettingsStoreFailure> upsertThreadPermissionRecoverySnapshot(
    const std::vector<ThreadPermissionRecoverySnapshot>& current, const ThreadID& threadID,
    const std::string& workspacePath, const ResolvedPermissionConfiguration& configuration,
    const ConversationHistoryThreadPresence& presence);

}  // namespace wayfern
