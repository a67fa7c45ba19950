#pragma once
// The texts of the shared history pieces (thread titles and times, the history row, search field and
// action menu, the recent conversations section), by localized key, in the interface language: Hebrew
// and Arabic have texts of their own for some; any other text is English. A key without a text shows
// the key itself.
#include <string>
#include <string_view>

#include "app/shared_values/wayfern_language.hpp"

namespace wayfern {

std::string homeHistoryText(std::string_view key, WayfernLanguage language = WayfernLanguage::english);

}  // namespace wayfern
