#pragma once
// Builds the office tools plugin from the runtime's plugin skeleton: the skeleton copied, a launcher that
// execs the installed runtime's launcher (wherever the plugin is moved), a font configuration that
// includes the user's own font folder, the application's skill guidance and authoring scripts, the two
// design archives pinned by digest, the plugin version in its three manifests and the record of the
// shared runtime. The destination must not exist; after a failure it is left half-built for the
// installer, which removes its whole staging directory.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/agent_tools/office_tools/vocabulary/macos_office_tools_failure.hpp"
#include "app/agent_tools/office_tools/vocabulary/macos_office_tools_installation.hpp"
#include "app/agent_tools/office_tools/vocabulary/office_tools_release_settings.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/clock.hpp"
#include "platform/application_locations.hpp"

namespace wayfern {

class OfficeToolsPluginAssembly {
 public:
  using Assembled = std::expected<void, OfficeToolsStepError>;
  static constexpr std::string_view kFontFolderPlaceholder = "__USER_FONTS__";
  static constexpr std::string_view kMissingResourceReason = "App Office authoring resource missing";
  static constexpr std::string_view kDesignResourceReason = "App-pinned design resources missing or changed";
  static constexpr std::string_view kManifestNotObjectReason = "plugin manifest must be an object";

  struct Resources {
    std::filesystem::path directory;   // the application's resource folder, files found by name and extension
    std::filesystem::path fontFolder;  // the user's font folder (userFontFolder)
  };

  OfficeToolsPluginAssembly(const boost::asio::any_io_executor& executor, foundation::Clock& clock,
                            foundation::BlockingExecutor& blocking, Resources resources,
                            OfficeToolsReleaseSettings settings);

  // Builds the plugin for `installation` (only its runtimeRoot is read) in `destination`, whose parent
  // (the staging directory) takes the logs of the two tar runs.
  boost::asio::awaitable<Assembled> assemblePlugin(MacOSOfficeToolsInstallation installation,
                                                   std::filesystem::path destination);

 private:
  boost::asio::any_io_executor executor_;
  foundation::Clock& clock_;
  foundation::BlockingExecutor& blocking_;
  Resources resources_;
  OfficeToolsReleaseSettings settings_;
};

// The four-line launcher: finds its plugin folder from its own location, keeps a non-empty
// FONTCONFIG_FILE, else points it at the plugin's fonts.conf, and execs `runtimeRoot`/bin/office-tools
// with its arguments (the path single-quoted, each quote in it written '\'').
std::string officeToolsLauncherText(const std::filesystem::path& runtimeRoot);
// `text` with every placeholder replaced by `fontFolder`, escaped for XML ("&", then "<", then ">").
std::string officeToolsFontConfiguration(std::string_view text, const std::filesystem::path& fontFolder);
// The user's font folder: $XDG_DATA_HOME/fonts (the data home's "fonts").
std::expected<std::filesystem::path, platform::LocationFailure> userFontFolder(
    const platform::ApplicationLocations& locations = platform::ApplicationLocations());

}  // namespace wayfern
