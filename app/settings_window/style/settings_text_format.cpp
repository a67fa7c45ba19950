#include "app/settings_window/style/settings_text_format.hpp"

#include "app/settings_window/style/settings_string_table.hpp"
#include "app/shared_values/text_direction.hpp"

namespace wayfern {
namespace {

// The plural form a count takes in a language, named as the common locale data names them, for the
// languages the settings table has words of; every other one tells only one from many.
std::string_view pluralForm(WayfernLanguage language, std::size_t count) {
  switch (language) {
    case WayfernLanguage::arabic: {
      if (count <= 2) return count == 0 ? "zero" : count == 1 ? "one" : "two";
      const std::size_t lastTwoDigits = count % 100;
      if (lastTwoDigits >= 3 && lastTwoDigits <= 10) return "few";
      return lastTwoDigits >= 11 ? "many" : "other";
    }
    case WayfernLanguage::hebrew:
      return count == 1 ? "one" : count == 2 ? "two" : "other";
    default:
      return count == 1 ? "one" : "other";
  }
}

// The data as units of their own in the language's sentences: a name or number keeps its order.
std::vector<std::string> isolatedArguments(const std::vector<std::string>& arguments, WayfernLanguage language) {
  std::vector<std::string> isolated;
  isolated.reserve(arguments.size());
  for (const auto& argument : arguments) isolated.push_back(isolatedIn(language, argument));
  return isolated;
}

}  // namespace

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
  return settingsFormatArguments(settingsText(text, language), isolatedArguments(arguments, language));
}

std::string settingsCountText(const SettingsText& one, const SettingsText& many, std::size_t count,
                              WayfernLanguage language) {
  // The count's form is the one of the language whose words it is in.
  const std::string_view keys[]{one.key, many.key};
  const WayfernLanguage shown = settingsLanguageCovering(keys, language);
  const std::string_view form = pluralForm(shown, count);
  if (form == "one") return settingsText(one, shown);
  return settingsFormatArguments(settingsPluralFormText(many, form, shown), {isolatedIn(shown, std::to_string(count))});
}

}  // namespace wayfern
