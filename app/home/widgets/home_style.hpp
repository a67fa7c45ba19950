#pragma once
// The style sheet of the home window's widgets for a colour scheme: the palette's colours, the interface
// font at the sizes of the views, cards, gates, capsule buttons and banners. Main thread.
#include <string>

#include "app/shared_ui/style/wayfern_color.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

struct HomeStyle {
  static std::string css(ColorScheme colorScheme);
  // Installs the sheet for the display's current colour scheme, replacing the one installed before.
  static void apply();
  // Adds one CSS class to a widget and gives it back, for building trees in one expression.
  static GtkWidget* withClass(GtkWidget* widget, const char* cssClass);
  // A wrapping label in one of the sheet's text classes.
  static GtkWidget* label(const std::string& text, const char* cssClass);
};

}  // namespace wayfern
