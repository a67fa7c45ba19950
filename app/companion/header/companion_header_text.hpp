#pragma once
// The texts of the companion header, its history sheet and its history list, by localized key, in the
// interface language. The header's own keys ("companion.header.*" and the sheet's close button) are
// here; its "home." keys come from the shared home catalog, the rest it shares with the conversation
// window from that window's table. A key no table has shows the key itself.
#include <string>
#include <string_view>

#include "app/shared_values/wayfern_language.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

std::string companionHeaderText(std::string_view key, WayfernLanguage language = WayfernLanguage::english);

// The companion's window as assistive technology names it: for the application it works beside.
std::string companionWindowTitle(std::string_view application, WayfernLanguage language);

// The interface language of the localized view around `widget`; English outside any.
WayfernLanguage companionHeaderLanguage(GtkWidget* widget);

}  // namespace wayfern
