#include "app/agent_tools/office_tools/vocabulary/office_tools_release.hpp"

#include <fmt/format.h>

namespace wayfern {

std::string officeToolsVersionDirectory() {
  return fmt::format("{}/{}", kOfficeToolsReleaseVersion, kOfficeToolsPlatform);
}

std::string officeToolsRuntimeDirectoryName() {
  return fmt::format("office-tools-{}-{}", kOfficeToolsReleaseVersion, kOfficeToolsPlatform);
}

std::string officeToolsPluginDirectoryName() { return fmt::format("plugin-{}", kOfficeToolsPluginVersion); }

std::string officeToolsUnsupportedArchitectureText() {
#if defined(__aarch64__)
  constexpr std::string_view processor = "a 64-bit Arm processor";
#else
  constexpr std::string_view processor = "an x86-64 processor";
#endif
  return fmt::format("Office Tools {} requires {}.", kOfficeToolsReleaseVersion, processor);
}

std::expected<std::filesystem::path, platform::LocationFailure> defaultOfficeToolsRoot(
    const platform::ApplicationLocations& locations) {
  auto dataHome = locations.dataHome();
  if (!dataHome) return std::unexpected(dataHome.error());
  return *dataHome / std::filesystem::path(kOfficeToolsCacheFolder);
}

MacOSOfficeToolsInstallation installationLayout(const std::filesystem::path& root) {
  const std::filesystem::path version = root / officeToolsVersionDirectory();
  return {version / officeToolsRuntimeDirectoryName(), version / officeToolsPluginDirectoryName()};
}

const std::string& officeToolsArchiveURL() {
  static const std::string url =
      fmt::format("{}/talvo/releases/{}.tar.xz", CT_OFFICE_TOOLS_DOWNLOAD_ORIGIN, officeToolsRuntimeDirectoryName());
  return url;
}

}  // namespace wayfern
