#pragma once
// The texts of the update buttons and of their instructions alert, by localized key, in the interface
// language; English where a language has no text of its own, the key itself where no table has it.
#include <string>
#include <string_view>

#include "app/shared_values/wayfern_language.hpp"

namespace wayfern {

std::string updateButtonText(std::string_view key, WayfernLanguage language);

}  // namespace wayfern
