#pragma once
// The words of the settings texts in the interface language. A language without the key falls back to
// English, then to the text's English default, and a key without any words shows the key itself.
#include <string>

#include "app/settings_window/style/settings_texts.hpp"
#include "app/shared_values/wayfern_language.hpp"

namespace wayfern {

std::string settingsText(const SettingsText& text, WayfernLanguage language);

}  // namespace wayfern
