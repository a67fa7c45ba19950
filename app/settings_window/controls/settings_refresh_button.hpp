#pragma once
// SettingsRefreshButton: the plain 24 × 24 icon button that reloads a section, with the tooltip and
// accessible name "settings.value.refresh". Its owner disables it (gtk_widget_set_sensitive) while its
// reload runs; disabled it shows at 0.42 and ignores clicks. The icon does not spin. Main thread.
#include <functional>

#include "app/shared_values/wayfern_language.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

struct SettingsRefreshButton {
  // `action` runs once per click.
  static GtkWidget* make(WayfernLanguage language, std::function<void()> action);
  static constexpr int side = 24;
};

}  // namespace wayfern
