#pragma once
// The widgets of one plugin row and one marketplace row, drawn from their presentations. A row holds no
// state: when its presentation changes its owner builds it again. Main thread.
#include <functional>

#include "app/settings_window/plugins/settings_marketplace_row_presentation.hpp"
#include "app/settings_window/plugins/settings_plugin_row_presentation.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

struct SettingsPluginRowActions {
  std::function<void()> install;
  std::function<void()> showDetails;
};

// `icon` is the plugin's 36-point tile, taken over by the row.
GtkWidget* makeSettingsPluginRow(const SettingsPluginRowPresentation& row, GtkWidget* icon,
                                 SettingsPluginRowActions actions, WayfernLanguage language);
GtkWidget* makeSettingsMarketplaceRow(const SettingsMarketplaceRowPresentation& row, std::function<void()> remove,
                                      WayfernLanguage language);

// The tile a plugin has without an icon of its own: the plugin symbol at `size` points.
GtkWidget* settingsPluginSymbolTile(int size);

}  // namespace wayfern
