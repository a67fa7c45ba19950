#include "app/companion/panels/mascot_hide_confirmation/mascot_hide_confirmation_texts.hpp"

#include "app/companion/mascot_overlay/view/mascot_visibility_texts.hpp"
#include "app/home_settings/settings_adapters/wayfern_global_shortcut_names.hpp"

namespace wayfern {

MascotHideConfirmationTexts mascotHideConfirmationTexts(std::optional<WayfernGlobalShortcut> shortcut,
                                                        WayfernLanguage language) {
  // One language for the whole question, the shortcut's name included.
  WayfernLanguage shown = mascotHideConfirmationLanguage(shortcut.has_value(), language);
  if (shortcut) shown = displayNameLanguage(*shortcut, shown);
  std::optional<std::string> shortcutName;
  // The name the settings window gives the shortcut.
  if (shortcut) shortcutName = displayName(*shortcut, shown);
  return {mascotVisibilityText(kMascotVisibilityConfirmTitle, shown), mascotHideConfirmationMessage(shortcutName, shown),
          mascotVisibilityText(kMascotVisibilityCancel, shown), mascotVisibilityText(kMascotVisibilityHide, shown), shown};
}

}  // namespace wayfern
