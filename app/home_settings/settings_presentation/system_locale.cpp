#include "app/home_settings/settings_presentation/system_locale.hpp"

#include <algorithm>
#include <optional>
#include <string_view>

namespace wayfern {
namespace {

// "zh_TW.UTF-8@radical" -> "zh-TW"; nothing for an empty name.
std::optional<std::string> localeIdentifierOfPosixName(std::string_view name) {
  name = name.substr(0, name.find_first_of(".@"));
  if (name.empty()) return std::nullopt;
  std::string identifier(name);
  std::ranges::replace(identifier, '_', '-');
  return identifier;
}

bool isPortableLocale(std::string_view name) {
  const std::string_view language = name.substr(0, name.find_first_of(".@"));
  return language == "C" || language == "POSIX";
}

}  // namespace

std::vector<std::string> EnvironmentSystemLocale::preferredLanguageIdentifiers() const {
  std::optional<std::string> messagesLocale;
  for (const std::string_view variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    auto value = environment_.value(variable);
    if (value && !value->empty()) {
      messagesLocale = std::move(value);
      break;
    }
  }
  if (!messagesLocale || isPortableLocale(*messagesLocale)) return {};

  std::vector<std::string> identifiers;
  const std::string languages = environment_.value("LANGUAGE").value_or("");
  for (std::size_t start = 0; start <= languages.size();) {
    const std::size_t end = std::min(languages.find(':', start), languages.size());
    if (auto identifier = localeIdentifierOfPosixName(std::string_view(languages).substr(start, end - start))) {
      identifiers.push_back(std::move(*identifier));
    }
    start = end + 1;
  }
  if (auto identifier = localeIdentifierOfPosixName(*messagesLocale)) identifiers.push_back(std::move(*identifier));
  return identifiers;
}

}  // namespace wayfern
