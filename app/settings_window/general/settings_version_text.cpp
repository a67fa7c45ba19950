#include "app/settings_window/general/settings_version_text.hpp"

#include "app/settings_window/style/settings_general_texts.hpp"
#include "app/settings_window/style/settings_string_table.hpp"
#include "platform/information_dictionary.hpp"

namespace wayfern {

SettingsBundleVersion SettingsBundleVersion::of(const platform::InformationDictionary& bundle) {
  return {bundle.string("CFBundleShortVersionString"), bundle.string("CFBundleVersion")};
}

std::string settingsVersionText(const SettingsBundleVersion& version, WayfernLanguage language) {
  if (version.shortVersion && version.build) return *version.shortVersion + " (" + *version.build + ")";
  if (version.shortVersion) return *version.shortVersion;
  if (version.build) return *version.build;
  return settingsText(kSettingsAboutVersionUnavailable, language);
}

}  // namespace wayfern
