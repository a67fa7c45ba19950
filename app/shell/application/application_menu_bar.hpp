#pragma once
// The application's menu bar: File (New Task, Quit) and Window (Show Home), titled in the interface
// language. GTK's windows keep the menu model they were shown with, so a new language fills the one
// menu again in place rather than giving the application another.
#include "app/shared_values/wayfern_language.hpp"

typedef struct _GMenu GMenu;

namespace wayfern {

// Replaces what `bar` holds with the menu bar's entries in `language`.
void fillApplicationMenuBar(GMenu* bar, WayfernLanguage language);

}  // namespace wayfern
