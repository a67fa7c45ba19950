#include "app/agent_runtime/process/package/vaded_runtime_package_locator.hpp"

namespace wayfern {

std::expected<MacOSVadedAppServerBundleLocator, VadedAppServerFailure> MacOSVadedAppServerBundleLocator::make(
    std::optional<std::filesystem::path> resourceRoot, const std::filesystem::path& applicationPackage) {
  if (!resourceRoot) return std::unexpected(VadedAppServerFailure::runtimeResourceRootMissing(applicationPackage.string()));
  return MacOSVadedAppServerBundleLocator(std::move(*resourceRoot));
}

MacOSVadedAppServerBundleLocation MacOSVadedAppServerBundleLocator::location(
    VadedAppServerArchitecture architecture) const {
  const auto versionRoot = resourceRootURL_ / "VadedRuntime" / kPackagedVadedRuntimeVersion;
  const auto packageRoot = versionRoot / "packages" / rawValue(architecture);
  return {versionRoot,
          packageRoot,
          packageRoot / "bin" / "vaded-app-server",
          packageRoot / "bin" / "vaded-code-mode-host",
          versionRoot / "vaded-runtime-lock.json",
          architecture};
}

}  // namespace wayfern
