#pragma once
// Where the runtime package of each architecture lies in the application's resources. Pure path
// arithmetic: nothing here touches the file system.
#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>

#include "app/agent_runtime/process/package/vaded_app_server_architecture.hpp"
#include "app/agent_runtime/process/lifecycle/vaded_app_server_failure.hpp"

namespace wayfern {

inline constexpr std::string_view kPackagedVadedRuntimeVersion = "0.156.0";

struct MacOSVadedAppServerBundleLocation {
  std::filesystem::path versionRootURL;
  std::filesystem::path packageRootURL;
  std::filesystem::path executableURL;
  std::filesystem::path codeModeHostURL;
  std::filesystem::path lockFileURL;
  VadedAppServerArchitecture architecture;
  friend bool operator==(const MacOSVadedAppServerBundleLocation&, const MacOSVadedAppServerBundleLocation&) = default;
};

class MacOSVadedAppServerBundleLocator {
 public:
  // Fails with runtimeResourceRootMissing(applicationPackage) when there is no resource directory.
  static std::expected<MacOSVadedAppServerBundleLocator, VadedAppServerFailure> make(
      std::optional<std::filesystem::path> resourceRoot, const std::filesystem::path& applicationPackage);

  const std::filesystem::path& resourceRootURL() const { return resourceRootURL_; }

  // resource root/VadedRuntime/0.156.0/packages/<architecture>/... and the lock beside "packages".
  const MacOSVadedAppServerBundleLocation& location(VadedAppServerArchitecture architecture) const {
    return architecture == VadedAppServerArchitecture::arm64 ? arm64_ : x86_64_;
  }

 private:
  explicit MacOSVadedAppServerBundleLocator(std::filesystem::path resourceRoot);

  std::filesystem::path resourceRootURL_;
  // Made once: a start's package check asks for them every time.
  MacOSVadedAppServerBundleLocation arm64_;
  MacOSVadedAppServerBundleLocation x86_64_;
};

}  // namespace wayfern
