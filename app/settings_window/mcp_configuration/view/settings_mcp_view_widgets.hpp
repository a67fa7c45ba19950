#pragma once
// Small widgets the MCP section and its rows share: a label of a style class at the leading edge and a
// settings action button with a theme icon before its title. Main thread.
#include <functional>
#include <string>

#include "app/settings_window/controls/settings_action_button_style.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

// A left-to-right or right-to-left label at the leading edge, wrapping when `wraps`.
GtkWidget* settingsMcpLabel(const std::string& text, const char* styleClass, bool wraps = false);
// A label whose text can be selected and copied.
GtkWidget* settingsMcpSelectableLabel(const std::string& text, const char* styleClass);
// Runs `changed` with the new state each time the GtkExpander opens or closes; it lives as long as the expander.
void settingsMcpOnExpandedChanged(GtkWidget* expander, std::function<void(bool expanded)> changed);
GtkWidget* settingsMcpIconButton(const char* iconName, const std::string& title, SettingsActionButtonStyle::Role role);

}  // namespace wayfern
