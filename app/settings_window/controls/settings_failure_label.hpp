#pragma once
// SettingsFailureLabel: the red one-line notice, a warning sign and "settings.failure", that a section
// failed to load. Main thread.
#include "app/shared_values/wayfern_language.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

struct SettingsFailureLabel {
  static GtkWidget* make(WayfernLanguage language);
};

}  // namespace wayfern
