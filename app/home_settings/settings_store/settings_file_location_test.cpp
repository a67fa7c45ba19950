#include "app/home_settings/settings_store/settings_file_location.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace wayfern {
namespace {

TEST(SettingsFileLocation, LivesInTheApplicationSupportFolderOfTheDataHome) {
  const platform::ApplicationLocations fromDataHome(platform::Environment::of({{"XDG_DATA_HOME", "/data/./home/"}}));
  EXPECT_EQ(settingsFileURL(fromDataHome), std::filesystem::path("/data/home/Corvane Talvo/Settings/settings-v1.json"));

  const platform::ApplicationLocations fromHome(platform::Environment::of({{"HOME", "/home/someone"}}));
  EXPECT_EQ(settingsFileURL(fromHome),
            std::filesystem::path("/home/someone/.local/share/Corvane Talvo/Settings/settings-v1.json"));
}

TEST(SettingsFileLocation, WithoutAUsableDataHomeThereIsNone) {
  const platform::ApplicationLocations nowhere(platform::Environment::of({{"XDG_DATA_HOME", "relative"}}));
  EXPECT_EQ(settingsFileURL(nowhere), std::unexpected(MacOSWayfernSettingsLocationFailure{
                                          MacOSWayfernSettingsLocationFailure::Case::applicationSupportUnavailable, ENOENT}));
}

}  // namespace
}  // namespace wayfern
