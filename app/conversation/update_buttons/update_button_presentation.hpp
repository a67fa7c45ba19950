#pragma once
// What the update button shows for an update phase: nothing in most phases; otherwise its symbol, its
// title, its tooltip (also its accessibility label), whether it spins and what a press does.
#include <optional>
#include <string>

#include "app/shared_values/wayfern_language.hpp"
#include "app/shared_values/wayfern_update_values.hpp"

namespace wayfern {

struct UpdateButtonPresentation {
  enum class Action { install, showInstructions, none };

  std::string symbol;  // the design's symbol name, which the surface draws
  std::string title;
  std::string tooltip;
  bool loading = false;  // spinner in place of the symbol, button disabled
  Action action = Action::none;
  friend bool operator==(const UpdateButtonPresentation&, const UpdateButtonPresentation&) = default;
};

// None: the button is absent (up to date, failed, idle, checking).
std::optional<UpdateButtonPresentation> updateButtonPresentation(const WayfernUpdatePhase& phase,
                                                                 WayfernLanguage language);

// The instructions alert's message: the updater's suggestion as it stands while the language follows
// the system, else the localized instructions.
std::string updateInstallationInstructions(const WayfernUpdatePhase& phase, WayfernLanguagePreference preference,
                                           WayfernLanguage language);

}  // namespace wayfern
