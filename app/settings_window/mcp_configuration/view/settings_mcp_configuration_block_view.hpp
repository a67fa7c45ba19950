#pragma once
// The configuration controls of one configured server: its name and transport summary (or the
// unsupported note) and, for an editable server, the enabled switch and the Edit and Delete buttons.
// The switch keeps showing the configuration's value; a change asks for the new one, which shows once
// the configuration says so. The whole block is insensitive while a write runs. Main thread.
#include <functional>

#include "app/settings_window/mcp_configuration/settings_mcp_configuration_section_content.hpp"
#include "app/shared_values/wayfern_language.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

struct SettingsMcpConfigurationBlockView {
  struct Actions {
    std::function<void(bool enabled)> setEnabled;
    std::function<void()> edit;
    std::function<void()> requestDeletion;
  };

  static GtkWidget* make(const SettingsMcpConfigurationBlock& block, WayfernLanguage language, Actions actions);
};

}  // namespace wayfern
