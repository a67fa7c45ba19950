#pragma once
// The workspace and permission configuration a thread was given at its first message (or at its last
// settings update), kept in the settings and applied again whenever the thread is resumed, because
// the runtime does not keep them.
#include <optional>
#include <string>

#include "app/shared_values/thread_permission_recovery_snapshot.hpp"
#include "foundation/json/json.hpp"

namespace wayfern {

// The members of "thread/resume" params that only the application sets.
inline constexpr std::string_view kApplicationOwnedResumeKeys[] = {
    "cwd", "runtimeWorkspaceRoots", "approvalPolicy", "approvalsReviewer", "sandbox", "permissions"};

// A snapshot when the conversation has a thread and a workspace whose path is absolute and already
// standard (no ".", "..", or empty segments), and the configuration is one of the allowed shapes;
// none otherwise.
std::optional<ThreadPermissionRecoverySnapshot> makeThreadPermissionRecoverySnapshot(
    const std::optional<ThreadID>& threadID, const std::optional<std::string>& workspacePath,
    const ResolvedPermissionConfiguration& configuration);

// The page's resume params with the snapshot's thread-level members written in. None when the params
// are no object or already carry an application-owned member (with or without a snapshot).
std::optional<foundation::Json> applyPermissionRecovery(const foundation::Json& resumeParams,
                                                        const std::optional<ThreadPermissionRecoverySnapshot>& snapshot);

}  // namespace wayfern
