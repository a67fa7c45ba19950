#pragma once
// Settings texts that take data: the localized words are the format, in which "{0}", "{1}"... stand for
// the arguments by position and "{}" for the next one in order. The arguments are put in literally and
// never read as a format themselves; any other brace stays as written, so a text never fails. In a
// right-to-left language each argument is set apart (`isolatedIn`), so a name or number keeps its order.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings_window/style/settings_texts.hpp"
#include "app/shared_values/wayfern_language.hpp"

namespace wayfern {

std::string settingsFormattedText(const SettingsText& text, WayfernLanguage language,
                                  const std::vector<std::string>& arguments);
// A count of things: the text for one where the language says one ("1 tool"), else the format of many
// with the count put in, in the form the language gives that count where its table has one ("….two"
// for two in Arabic), the plain format of many otherwise.
std::string settingsCountText(const SettingsText& one, const SettingsText& many, std::size_t count,
                              WayfernLanguage language);
// The replacement itself, for a format already looked up.
std::string settingsFormatArguments(std::string_view format, const std::vector<std::string>& arguments);

}  // namespace wayfern
