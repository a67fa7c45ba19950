#pragma once
// The one language the home window and its sheets read in: the interface language when the texts of its
// sections, its account controls and its recent conversations all have words of it, else English (laid
// out left to right, its times written the English way), so the window never mixes two languages.
#include "app/shared_values/wayfern_language.hpp"

namespace wayfern {

WayfernLanguage homeWindowLanguage(WayfernLanguage interfaceLanguage);

}  // namespace wayfern
