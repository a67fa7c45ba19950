#pragma once
// The about card's version line from the package's information dictionary: "2.3.1 (457)" with both the
// short version and the build, either one alone, or "settings.about.versionUnavailable" in the
// interface language (never the system's) when the package gives neither as text.
#include <optional>
#include <string>

#include "app/shared_values/wayfern_language.hpp"

namespace platform {
class InformationDictionary;
}

namespace wayfern {

struct SettingsBundleVersion {
  std::optional<std::string> shortVersion;  // "CFBundleShortVersionString"
  std::optional<std::string> build;         // "CFBundleVersion"
  friend bool operator==(const SettingsBundleVersion&, const SettingsBundleVersion&) = default;

  static SettingsBundleVersion of(const platform::InformationDictionary& bundle);
};

std::string settingsVersionText(const SettingsBundleVersion& version, WayfernLanguage language);

}  // namespace wayfern
