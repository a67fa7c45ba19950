#pragma once
// The texts of the shared history pieces (thread titles and times, the history row, search field and
// action menu, the recent conversations section), by localized key, in the interface language: English,
// Hebrew and Arabic, each with every text; any other language is English. A key without a text shows the
// key itself.
#include <string>
#include <string_view>

#include "app/shared_values/wayfern_language.hpp"

namespace wayfern {

// `language` when its table has every text of the history pieces, else English.
WayfernLanguage homeHistoryTextsLanguage(WayfernLanguage language);
std::string homeHistoryText(std::string_view key, WayfernLanguage language = WayfernLanguage::english);

}  // namespace wayfern
