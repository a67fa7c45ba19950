#include "app/shell/model/runtime_home_ownership.hpp"

#include "app/agent_runtime/process/home/macos_vaded_app_server_ownership.hpp"

namespace wayfern {

std::expected<bool, VadedAppServerFailure> isRuntimeHomeHeldElsewhere(const std::filesystem::path& home,
                                                                      const MacOSProcessIdentityInspector& inspector) {
  const MacOSVadedAppServerOwnership ownership(home, inspector);
  auto lockHeld = ownership.isHeldByAnotherApplication();
  if (!lockHeld || *lockHeld) return lockHeld;
  return inspector.hasEngineUsingHome(home);
}

std::optional<platform::FileCloseWatch> watchRuntimeHomeRelease(const std::filesystem::path& home) {
  return platform::FileCloseWatch::open(home / MacOSVadedAppServerOwnership::kLockFileName);
}

}  // namespace wayfern
