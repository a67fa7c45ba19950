#pragma once
// The window's own title buttons (close, minimize, maximize or restore) named for assistive technology
// in the interface language: GTK names them in the process's locale, which the interface language does
// not follow. The names stay when GTK makes the buttons again (on a maximize, say). Main context only.
#include "app/shared_values/wayfern_language.hpp"

typedef struct _GtkWindow GtkWindow;

namespace wayfern {

// Names every title button the window holds now or makes later in `language`; called again, in the new one.
void nameWindowTitleButtons(GtkWindow* window, WayfernLanguage language);

}  // namespace wayfern
