#pragma once
// The words of the archived conversations page in the interface language. Its keys are the history
// keys the home window shares; a few say what they mean on this page ("home.history.empty": nothing is
// archived). Hebrew and Arabic have texts of their own; any other language is English, and a key the
// page does not know is looked up among the shared history texts.
#include <string>
#include <string_view>

#include "app/shared_values/wayfern_language.hpp"

namespace wayfern {

std::string settingsArchivedConversationsText(std::string_view key, WayfernLanguage language);

}  // namespace wayfern
