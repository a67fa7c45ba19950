#include "app/companion/panels/mascot_hide_confirmation/mascot_hide_confirmation_texts.hpp"

#include "app/companion/mascot_overlay/view/mascot_visibility_texts.hpp"
#include "app/home_settings/settings_adapters/wayfern_global_shortcut_names.hpp"

namespace wayfern {

MascotHideConfirmationTexts mascotHideConfirmationTexts(std::optional<WayfernGlobalShortcut> shortcut,
                                                        WayfernLanguage language) {
  std::optional<std::string> shortcutName;
  // The name the settings window gives the shortcut, in the same language.
  if (shortcut) shortcutName = displayName(*shortcut, language);
  return {mascotVisibilityText(kMascotVisibilityConfirmTitle, language),
          mascotHideConfirmationMessage(shortcutName, language), mascotVisibilityText(kMascotVisibilityCancel, language),
          mascotVisibilityText(kMascotVisibilityHide, language)};
}

}  // namespace wayfern
