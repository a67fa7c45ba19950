#include "app/companion/panels/mascot_hide_confirmation/mascot_hide_confirmation_texts.hpp"

#include "app/companion/mascot_overlay/view/mascot_visibility_texts.hpp"
#include "app/home_settings/settings_adapters/wayfern_global_shortcut_names.hpp"
#include "app/settings_window/style/settings_string_table.hpp"

namespace wayfern {

MascotHideConfirmationTexts mascotHideConfirmationTexts(std::optional<WayfernGlobalShortcut> shortcut,
                                                        WayfernLanguage language) {
  std::optional<std::string> shortcutName;
  if (shortcut) {
    // The name the settings window gives the shortcut, in the same language.
    const auto name = displayName(*shortcut);
    shortcutName = settingsText(SettingsText{name.key, name.defaultValue}, language);
  }
  return {mascotVisibilityText(kMascotVisibilityConfirmTitle, language),
          mascotHideConfirmationMessage(shortcutName, language), mascotVisibilityText(kMascotVisibilityCancel, language),
          mascotVisibilityText(kMascotVisibilityHide, language)};
}

}  // namespace wayfern
