#include "app/home_settings/settings_adapters/wayfern_global_shortcut_names.hpp"

#include "app/shared_values/localized_text_catalog.hpp"
#include "platform/system_information.hpp"

namespace wayfern {
namespace {

struct ShortcutTexts {
  std::string_view displayNameKey;
  std::string_view displayName;
  std::string_view homeActionTitleKey;
  std::string_view homeActionTitle;
};

// Named for the keys the shortcut listens to here: Option is Alt, Command is Super.
ShortcutTexts shortcutTexts(WayfernGlobalShortcut shortcut) {
  switch (shortcut) {
    case WayfernGlobalShortcut::doubleOption:
      return {"settings.shortcut.doubleOption", "Left Alt + Right Alt",
              "home.action.shortcut.doubleOption", "Shortcut: Left Alt + Right Alt"};
    case WayfernGlobalShortcut::doubleCommand:
      return {"settings.shortcut.doubleCommand", "Left Super + Right Super",
              "home.action.shortcut.doubleCommand", "Shortcut: Left Super + Right Super"};
    case WayfernGlobalShortcut::doubleShift:
      return {"settings.shortcut.doubleShift", "Left Shift + Right Shift",
              "home.action.shortcut.doubleShift", "Shortcut: Left Shift + Right Shift"};
  }
  return {};
}

constexpr LocalizedText kShortcutNamesEnglish[]{
    {"settings.shortcut.doubleOption", "Left Alt + Right Alt"},
    {"settings.shortcut.doubleCommand", "Left Super + Right Super"},
    {"settings.shortcut.doubleShift", "Left Shift + Right Shift"},
};

// A key's name is set apart (U+2068 ... U+2069): a name that begins the line would lay it out left to right.
constexpr LocalizedText kShortcutNamesArabic[]{
    {"settings.shortcut.doubleOption", "\u2068Alt\u2069 الأيسر + \u2068Alt\u2069 الأيمن"},
    {"settings.shortcut.doubleCommand", "\u2068Super\u2069 الأيسر + \u2068Super\u2069 الأيمن"},
    {"settings.shortcut.doubleShift", "\u2068Shift\u2069 الأيسر + \u2068Shift\u2069 الأيمن"},
};

constexpr LocalizedText kShortcutNamesHebrew[]{
    {"settings.shortcut.doubleOption", "\u2068Alt\u2069 שמאלי + \u2068Alt\u2069 ימני"},
    {"settings.shortcut.doubleCommand", "\u2068Super\u2069 שמאלי + \u2068Super\u2069 ימני"},
    {"settings.shortcut.doubleShift", "\u2068Shift\u2069 שמאלי + \u2068Shift\u2069 ימני"},
};

}  // namespace

// Every other language shows the English names.
const LocalizedTextCatalog& shortcutNameCatalog() {
  static const LocalizedTextCatalog catalog{
      kShortcutNamesEnglish, {{WayfernLanguage::arabic, kShortcutNamesArabic}, {WayfernLanguage::hebrew, kShortcutNamesHebrew}}};
  return catalog;
}

WayfernLocalizedStringResource displayName(WayfernGlobalShortcut shortcut) {
  const auto texts = shortcutTexts(shortcut);
  return {.key = texts.displayNameKey, .defaultValue = texts.displayName,
          .localeIdentifier = platform::currentLocaleIdentifier()};
}

WayfernLocalizedStringResource homeActionTitle(WayfernGlobalShortcut shortcut) {
  const auto texts = shortcutTexts(shortcut);
  return {.key = texts.homeActionTitleKey, .defaultValue = texts.homeActionTitle,
          .localeIdentifier = platform::currentLocaleIdentifier()};
}

std::string displayName(WayfernGlobalShortcut shortcut, WayfernLanguage language) {
  const auto texts = shortcutTexts(shortcut);
  return std::string(shortcutNameCatalog().find(texts.displayNameKey, language).value_or(texts.displayName));
}

WayfernLanguage displayNameLanguage(WayfernGlobalShortcut shortcut, WayfernLanguage language) {
  const std::string_view keys[]{shortcutTexts(shortcut).displayNameKey};
  return shortcutNameCatalog().languageCovering(keys, language);
}

}  // namespace wayfern
