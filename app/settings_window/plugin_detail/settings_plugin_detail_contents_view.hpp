#pragma once
// The plugin detail sheet's contents once the detail is loaded: the description, the information grid
// with its links, what the plugin includes, its capabilities and the permission notice, built from
// the contents' presentation. A link logs "plugin_website_clicked" with the sheet's attributes, then
// opens. Main thread.
#include <functional>
#include <string>

#include "app/feedback_telemetry/telemetry/telemetry_parameters.hpp"
#include "app/settings_window/plugin_detail/settings_plugin_detail_contents_presentation.hpp"
#include "app/shared_values/wayfern_language.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

struct SettingsPluginDetailContentsView {
  using OpenURL = std::function<void(const std::string& url)>;
  // A floating column; link buttons are named "settingsPluginDetailLink".
  static GtkWidget* make(const SettingsPluginDetailContentsPresentation& contents, WayfernLanguage language,
                         TelemetryTextParameters attributes, OpenURL openURL);
};

}  // namespace wayfern
