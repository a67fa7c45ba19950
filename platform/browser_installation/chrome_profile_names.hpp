#pragma once
// The names Chrome gives its profiles, worked out from the profile cache of "Local State" the way
// Chrome's profile menu and window titles show them, and the choice of a profile by a window's title.
#include <expected>
#include <string>
#include <string_view>

#include "foundation/json/json.hpp"

namespace platform {

// The name Chrome shows for the profile; empty for a key not in the cache ("info_cache", every value an
// object).
std::string chromeProfileDisplayName(std::string_view profileKey, const foundation::JsonObject& infoCache);
// The name Chrome appends to the profile's window titles.
std::string chromeProfileWindowTitleName(std::string_view profileKey, const foundation::JsonObject& infoCache);

struct ChromeProfileTitleMatch {
  std::string profileKey;
  std::string name;
  friend bool operator==(const ChromeProfileTitleMatch&, const ChromeProfileTitleMatch&) = default;
};

// The one profile whose window-title name ends `windowTitle` after " - <product> - "; otherwise the reason
// "profileNameNotObserved" or "profileNameAmbiguous".
std::expected<ChromeProfileTitleMatch, std::string> matchChromeProfileByWindowTitle(
    std::string_view windowTitle, const foundation::JsonObject& infoCache, std::string_view product);

}  // namespace platform
