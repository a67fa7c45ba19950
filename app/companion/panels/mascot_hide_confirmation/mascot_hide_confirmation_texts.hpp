#pragma once
// The four texts of the question asked before the mascot hides, all in one language: the settings'
// language when it has words for every one of them, else English. The title, how to reach the chat
// afterwards (naming the global shortcut when one is listening), and the two buttons.
#include <optional>
#include <string>

#include "app/shared_values/wayfern_global_shortcut.hpp"
#include "app/shared_values/wayfern_language.hpp"

namespace wayfern {

struct MascotHideConfirmationTexts {
  std::string title;
  std::string recovery;
  std::string cancelTitle;
  std::string confirmTitle;
  WayfernLanguage language = WayfernLanguage::english;  // the one the texts are in, for their direction
  friend bool operator==(const MascotHideConfirmationTexts&, const MascotHideConfirmationTexts&) = default;
};

// `shortcut`: the shortcut to mention, none when no shortcut is listening.
MascotHideConfirmationTexts mascotHideConfirmationTexts(std::optional<WayfernGlobalShortcut> shortcut,
                                                        WayfernLanguage language);

}  // namespace wayfern
