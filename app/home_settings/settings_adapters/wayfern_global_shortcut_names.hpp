#pragma once
// What the three global shortcut choices are called: in the settings picker and the mascot's hide
// confirmation (`displayName`, and its words in an interface language), and in the home window's shortcut
// hint (`homeActionTitle`). Each is a
// localizable string: a key the application's string catalog translates for the other interface
// languages, with the English text used where the catalog has none.
#include <string>
#include <string_view>

#include "app/shared_values/wayfern_global_shortcut.hpp"
#include "app/shared_values/wayfern_language.hpp"

namespace wayfern {

class LocalizedTextCatalog;

struct WayfernLocalizedStringResource {
  static constexpr std::string_view kDefaultTable = "Localizable";

  std::string_view key;
  std::string_view defaultValue;  // the English text
  std::string_view table = kDefaultTable;
  std::string localeIdentifier;   // the locale it is asked for ("en_US")
  friend bool operator==(const WayfernLocalizedStringResource&, const WayfernLocalizedStringResource&) = default;
};

// For the process's current locale.
WayfernLocalizedStringResource displayName(WayfernGlobalShortcut shortcut);
WayfernLocalizedStringResource homeActionTitle(WayfernGlobalShortcut shortcut);

// The choice's name in the language, its English text where the language has none of its own.
std::string displayName(WayfernGlobalShortcut shortcut, WayfernLanguage language);
// `language` when the choice's name has words of its own in it, else English: for a dialog that
// shows the name among its own texts and so reads in one language.
WayfernLanguage displayNameLanguage(WayfernGlobalShortcut shortcut, WayfernLanguage language);
// The names' catalog: English, Arabic and Hebrew, each with every name.
const LocalizedTextCatalog& shortcutNameCatalog();

}  // namespace wayfern
