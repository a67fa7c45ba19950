#include "app/home_settings/settings_adapters/wayfern_global_shortcut_names.hpp"

#include "platform/system_information.hpp"

namespace wayfern {
namespace {

struct ShortcutTexts {
  std::string_view displayNameKey;
  std::string_view displayName;
  std::string_view homeActionTitleKey;
  std::string_view homeActionTitle;
};

ShortcutTexts shortcutTexts(WayfernGlobalShortcut shortcut) {
  switch (shortcut) {
    case WayfernGlobalShortcut::doubleOption:
      return {"settings.shortcut.doubleOption", "Left Option (\u2325) + Right Option (\u2325)",
              "home.action.shortcut.doubleOption", "Shortcut: Left Option + Right Option"};
    case WayfernGlobalShortcut::doubleCommand:
      return {"settings.shortcut.doubleCommand", "Left Command (\u2318) + Right Command (\u2318)",
              "home.action.shortcut.doubleCommand", "Shortcut: Left Command + Right Command"};
    case WayfernGlobalShortcut::doubleShift:
      return {"settings.shortcut.doubleShift", "Left Shift (\u21E7) + Right Shift (\u21E7)",
              "home.action.shortcut.doubleShift", "Shortcut: Left Shift + Right Shift"};
  }
  return {};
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

}  // namespace wayfern
