#pragma once
// The texts of hiding and showing the mascot: the actions of the panel's status menu and of the home
// window, and the confirmation asked before the mascot hides. One constant per text with its key and
// English default; a language without texts of its own (any but Arabic and Hebrew) shows the English ones. The tables live
// in mascot_visibility_texts.cpp and are built once, on first use.
#include <optional>
#include <string>
#include <string_view>

#include "app/shared_values/wayfern_language.hpp"

namespace wayfern {

class LocalizedTextCatalog;

struct MascotVisibilityText {
  std::string_view key;
  std::string_view englishDefault;
  friend constexpr bool operator==(const MascotVisibilityText&, const MascotVisibilityText&) = default;
};

// The confirmation's button that keeps the mascot.
inline constexpr MascotVisibilityText kMascotVisibilityCancel{"mascot.visibility.cancel", "Cancel"};
// The confirmation's button that hides the mascot, and the hide action of the status menu and the home window.
inline constexpr MascotVisibilityText kMascotVisibilityHide{"mascot.visibility.hide", "Hide Character"};
// The show action of the status menu and the home window, for a hidden mascot.
inline constexpr MascotVisibilityText kMascotVisibilityShow{"mascot.visibility.show", "Show Character"};
inline constexpr MascotVisibilityText kMascotVisibilityConfirmTitle{"mascot.visibility.confirm.title", "Hide Character?"};
// "%@" stands for the global shortcut's display name.
inline constexpr MascotVisibilityText kMascotVisibilityConfirmWithShortcut{
    "mascot.visibility.confirm.withShortcut",
    "To chat, use the shortcut %@,\nor click the Corvane Talvo icon near the top-right of your screen in the panel."};
inline constexpr MascotVisibilityText kMascotVisibilityConfirmWithoutShortcut{
    "mascot.visibility.confirm.withoutShortcut",
    "To chat, click the Corvane Talvo icon near the top-right of your screen in the panel."};

std::string mascotVisibilityText(const MascotVisibilityText& text, WayfernLanguage language);
// The texts' catalog: English, Arabic and Hebrew, each with every text.
const LocalizedTextCatalog& mascotVisibilityTextCatalog();

// The one language the confirmation is shown in: `language` when its title, its message (the one with
// or without a shortcut) and both buttons have words of their own in it, else English.
WayfernLanguage mascotHideConfirmationLanguage(bool withShortcut, WayfernLanguage language);

// The confirmation's message: with a global shortcut, the shortcut text with its display name in place
// of "%@" (put in as it is, never read as a format, and never searched again); without one, the one-line
// text as it stands.
std::string mascotHideConfirmationMessage(std::optional<std::string_view> shortcutDisplayName, WayfernLanguage language);

}  // namespace wayfern
