#pragma once
// Whether someone else holds the agent runtime's home: another holder of its lock, or, when the lock
// is free, another engine whose environment names the same home. Blocking (it reads the process table).
#include <expected>
#include <filesystem>
#include <optional>

#include "app/agent_runtime/process/home/macos_process_identity_inspector.hpp"
#include "app/agent_runtime/process/lifecycle/vaded_app_server_failure.hpp"
#include "platform/file_close_watch.hpp"

namespace wayfern {

std::expected<bool, VadedAppServerFailure> isRuntimeHomeHeldElsewhere(
    const std::filesystem::path& home, const MacOSProcessIdentityInspector& inspector = MacOSProcessIdentityInspector());

// A watch that wakes once the home's lock file may have been let go; nothing when there is none.
std::optional<platform::FileCloseWatch> watchRuntimeHomeRelease(const std::filesystem::path& home);

}  // namespace wayfern
