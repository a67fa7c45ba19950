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

// A name that begins the line would lay it out left to right: a right-to-left mark (U+200F) comes first.
constexpr LocalizedText kShortcutNamesArabic[]{
    {"settings.shortcut.doubleOption", "\u200fAlt الأيسر + Alt الأيمن"},
    {"settings.shortcut.doubleCommand", "\u200fSuper الأيسر + Super الأيمن"},
    {"settings.shortcut.doubleShift", "\u200fShift الأيسر + Shift الأيمن"},
};

constexpr LocalizedText kShortcutNamesHebrew[]{
    {"settings.shortcut.doubleOption", "\u200fAlt שמאלי + Alt ימני"},
    {"settings.shortcut.doubleCommand", "\u200fSuper שמאלי + Super ימני"},
    {"settings.shortcut.doubleShift", "\u200fShift שמאלי + Shift ימני"},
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
