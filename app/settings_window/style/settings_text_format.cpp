#include "app/settings_window/style/settings_text_format.hpp"

#include "app/settings_window/style/settings_string_table.hpp"

namespace wayfern {

std::string settingsFormatArguments(std::string_view format, const std::vector<std::string>& arguments) {
  std::string formatted;
  formatted.reserve(format.size());
  std::size_t at = 0;
  std::size_t nextInOrder = 0;  // what "{}" stands for
  while (at < format.size()) {
    const std::size_t open = format.find('{', at);
    if (open == std::string_view::npos) break;
    const std::size_t close = format.find('}', open);
    if (close == std::string_view::npos) break;
    formatted.append(format.substr(at, open - at));
    const std::string_view index = format.substr(open + 1, close - open - 1);
    std::size_t position = index.empty() ? nextInOrder++ : 0;
    bool isIndex = index.size() <= 2;
    for (const char digit : index) {
      isIndex = isIndex && digit >= '0' && digit <= '9';
      position = position * 10 + static_cast<std::size_t>(digit - '0');
    }
    if (isIndex && position < arguments.size()) {
      formatted.append(arguments[position]);
    } else {
      formatted.append(format.substr(open, close - open + 1));  // not a placeholder of ours: kept as written
    }
    at = close + 1;
  }
  formatted.append(format.substr(at));
  return formatted;
}

std::string settingsFormattedText(const SettingsText& text, WayfernLanguage language,
                                  const std::vector<std::string>& arguments) {
  return settingsFormatArguments(settingsText(text, language), arguments);
}

std::string settingsCountText(const SettingsText& one, const SettingsText& many, std::size_t count,
                              WayfernLanguage language) {
  if (count == 1) return settingsText(one, language);
  return settingsFormattedText(many, language, {std::to_string(count)});
}

}  // namespace wayfern
