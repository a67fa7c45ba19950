#pragma once
// The texts of the two launch hints (the full-screen hand-off card and the menu-bar bubble) by key, in
// the interface language: English, with texts of their own in Arabic and Hebrew; a missing key shows
// the key itself.
#include <string>
#include <string_view>

#include "app/shared_values/wayfern_language.hpp"

namespace wayfern {

std::string launchHintText(std::string_view key, WayfernLanguage language);

}  // namespace wayfern
