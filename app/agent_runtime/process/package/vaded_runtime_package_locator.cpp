#include "app/agent_runtime/process/package/vaded_runtime_package_locator.hpp"

namespace wayfern {

std::expected<MacOSVadedAppServerBundleLocator, VadedAppServerFailure> MacOSVadedAppServerBundleLocator::make(
    std::optional<std::filesystem::path> resourceRoot, const std::filesystem::path& applicationPackage) {
  if (!resourceRoot) return std::unexpected(VadedAppServerFailure::runtimeResourceRootMissing(applicationPackage.string()));
  return MacOSVadedAppServerBundleLocator(std::move(*resourceRoot));
}

namespace {

MacOSVadedAppServerBundleLocation locationUnder(const std::filesystem::path& resourceRoot,
                                                VadedAppServerArchitecture architecture) {
  const auto versionRoot = resourceRoot / "VadedRuntime" / kPackagedVadedRuntimeVersion;
  const auto packageRoot = versionRoot / "packages" / rawValue(architecture);
  return {versionRoot,
          packageRoot,
          packageRoot / "bin" / "vaded-app-server",
          packageRoot / "bin" / "vaded-code-mode-host",
          versionRoot / "vaded-runtime-lock.json",
          architecture};
}

}  // namespace

MacOSVadedAppServerBundleLocator::MacOSVadedAppServerBundleLocator(std::filesystem::path resourceRoot)
    : resourceRootURL_(std::move(resourceRoot)),
      arm64_(locationUnder(resourceRootURL_, VadedAppServerArchitecture::arm64)),
      x86_64_(locationUnder(resourceRootURL_, VadedAppServerArchitecture::x86_64)) {}

}  // namespace wayfern
