#pragma once
// Where the settings file lives: "<Application Support>/Corvane Talvo/Settings/settings-v1.json".
#include <expected>
#include <filesystem>
#include <string_view>

#include "app/home_settings/settings_store/macos_wayfern_settings_location_failure.hpp"
#include "platform/application_locations.hpp"

namespace wayfern {

inline constexpr std::string_view kSettingsFolderName = "Settings";
inline constexpr std::string_view kSettingsFileName = "settings-v1.json";

// The standardized location; nothing is created. Without a usable data home it fails with
// applicationSupportUnavailable, carrying ENOENT unless the system gave an error number of its own.
std::expected<std::filesystem::path, MacOSWayfernSettingsLocationFailure> settingsFileURL(
    const platform::ApplicationLocations& locations);

}  // namespace wayfern
