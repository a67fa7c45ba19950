#pragma once
// SettingsCard: the rounded container of a settings page's sections. It spans the width it is given,
// keeps its content at the leading edge and at its own height (content that expands takes the width), and draws the palette's card surface
// and border through the settings style sheet, so it follows a change of appearance. Main thread.
#include "app/settings_window/style/settings_card_geometry.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

struct SettingsCard {
  using Style = SettingsCardStyle;
  // The card around `content`, which it takes over.
  static GtkWidget* make(Style style, GtkWidget* content);
};

}  // namespace wayfern
