#include "app/home_settings/settings_store/settings_file_location.hpp"

#include <cerrno>

namespace wayfern {

std::expected<std::filesystem::path, MacOSWayfernSettingsLocationFailure> settingsFileURL(
    const platform::ApplicationLocations& locations) {
  const auto applicationSupport = locations.applicationSupport();
  if (!applicationSupport) {
    const int code = applicationSupport.error().errorNumber != 0 ? applicationSupport.error().errorNumber : ENOENT;
    return std::unexpected(MacOSWayfernSettingsLocationFailure{
        MacOSWayfernSettingsLocationFailure::Case::applicationSupportUnavailable, code});
  }
  return (*applicationSupport / kSettingsFolderName / kSettingsFileName).lexically_normal();
}

}  // namespace wayfern
