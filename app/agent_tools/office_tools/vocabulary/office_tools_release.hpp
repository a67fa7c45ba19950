#pragma once
// The pinned office tools release this build installs: its names, where it lives below the cache root
// and where it is downloaded from. The release settings its package is checked against are in
// office_tools_release_settings.hpp.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/agent_tools/office_tools/vocabulary/macos_office_tools_installation.hpp"
#include "platform/application_locations.hpp"

namespace wayfern {

inline constexpr std::string_view kOfficeToolsReleaseVersion = "0.2.1";
inline constexpr std::string_view kOfficeToolsPluginVersion = "0.2.1-app.10";

// The package is built per processor; another processor has no package (`unsupportedArchitecture`).
#if defined(__x86_64__)
inline constexpr bool kOfficeToolsPlatformSupported = true;
inline constexpr std::string_view kOfficeToolsPlatform = "linux-x86_64";
#elif defined(__aarch64__)
inline constexpr bool kOfficeToolsPlatformSupported = true;
inline constexpr std::string_view kOfficeToolsPlatform = "linux-arm64";
#else
inline constexpr bool kOfficeToolsPlatformSupported = false;
inline constexpr std::string_view kOfficeToolsPlatform = "linux-unsupported";
#endif

// "0.2.1/linux-x86_64", below the cache root.
std::string officeToolsVersionDirectory();
// "office-tools-0.2.1-linux-x86_64": the runtime directory, also the archive's top directory.
std::string officeToolsRuntimeDirectoryName();
// "plugin-0.2.1-app.10".
std::string officeToolsPluginDirectoryName();
// The text of `unsupportedArchitecture`: which processor the release needs.
std::string officeToolsUnsupportedArchitectureText();

// "Dursa Bar/OfficeTools", below the Application Support folder (the data home here).
inline constexpr std::string_view kOfficeToolsCacheFolder = "Dursa Bar/OfficeTools";

// The cache root: the data home followed by the cache folder; nothing is created. Fails as the data
// home does when neither XDG_DATA_HOME nor HOME gives one.
std::expected<std::filesystem::path, platform::LocationFailure> defaultOfficeToolsRoot(
    const platform::ApplicationLocations& locations = platform::ApplicationLocations());

// Both directories of an installation below `root`. Path arithmetic only: nothing is read from disk.
MacOSOfficeToolsInstallation installationLayout(const std::filesystem::path& root);

// The archive's download address: the build's download origin, then
// "/talvo/releases/office-tools-0.2.1-<platform>.tar.xz". Built once and kept.
const std::string& officeToolsArchiveURL();

}  // namespace wayfern
