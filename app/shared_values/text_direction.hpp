#pragma once
// Which way an interface language reads, and data put into its sentences: a name, a number or a version
// inside a right-to-left sentence keeps its own order when it is set apart as one unit.
#include <string>
#include <string_view>

#include "app/shared_values/wayfern_language.hpp"

namespace wayfern {

// Right to left for Arabic and Hebrew.
bool isRightToLeft(WayfernLanguage language);

// `text` as one unit of a sentence in `language`: in a right-to-left language between a first-strong
// isolate and its end (U+2068, U+2069), so it reads in its own direction and neither it nor the
// sentence around it is reordered; as it is in any other language.
std::string isolatedIn(WayfernLanguage language, std::string_view text);

}  // namespace wayfern
