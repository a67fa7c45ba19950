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

constexpr LocalizedText kShortcutNamesArabic[]{
    {"settings.shortcut.doubleOption", "Alt الأيسر + Alt الأيمن"},
    {"settings.shortcut.doubleCommand", "Super الأيسر + Super الأيمن"},
    {"settings.shortcut.doubleShift", "Shift الأيسر + Shift الأيمن"},
};

// Every other language shows the English names.
const LocalizedTextCatalog& shortcutNames() {
  static const LocalizedTextCatalog catalog{{}, {{WayfernLanguage::arabic, kShortcutNamesArabic}}};
  return catalog;
}

}  // namespace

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
  return std::string(shortcutNames().find(texts.displayNameKey, language).value_or(texts.displayName));
}

WayfernLanguage displayNameLanguage(WayfernGlobalShortcut shortcut, WayfernLanguage language) {
  const std::string_view keys[]{shortcutTexts(shortcut).displayNameKey};
  return shortcutNames().languageCovering(keys, language);
}

}  // namespace wayfern
