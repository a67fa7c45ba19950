#pragma once
// SettingsActionButtonStyle: the small filled, rounded look of the settings pages' secondary actions.
// The label takes the 13-point interface font and the palette's primary text colour (red for a
// destructive action) on the control fill; the fill fades to 0.72 while pressed and the whole button
// to 0.5 while disabled. The colours come from the settings style sheet, so the button follows a change
// of appearance. Main thread.
#include <string>

#include "app/shared_ui/style/wayfern_color.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

struct SettingsActionButtonStyle {
  enum class Role { standard, destructive };

  // Gives `button` (a GtkButton) the style and returns it.
  static GtkWidget* apply(GtkWidget* button, Role role);
  // A button titled `title` in the style.
  static GtkWidget* button(const std::string& title, Role role);

  static WayfernColor labelColor(Role role, ColorScheme colorScheme);
  static WayfernColor background(ColorScheme colorScheme);
  static constexpr double pressedBackgroundOpacity = 0.72;
  static constexpr double disabledOpacity = 0.5;
};

}  // namespace wayfern
