#include "app/shared_ui/style/gtk_system_colors.hpp"

#include <gtk/gtk.h>

namespace wayfern {
namespace {

// GTK's dim-label opacity, the theme's own secondary text.
constexpr double systemColorsDimLabelOpacity = 0.55;
// The faintest label shade, used as a control fill.
constexpr double systemColorsQuaternaryLabelOpacity = 0.1;

GtkStyleContext* systemColorsStyleContext() {
  // One unparented widget carries the display's theme providers.
  static GtkWidget* probe = [] {
    GtkWidget* widget = gtk_label_new(nullptr);
    g_object_ref_sink(widget);
    return widget;
  }();
  return gtk_widget_get_style_context(probe);
}

}  // namespace

SystemColorSource systemColorSource(SystemColorName name) {
  switch (name) {
    case SystemColorName::accent:
      return {"accent_color", "theme_selected_bg_color", 1};
    case SystemColorName::label:
      return {"window_fg_color", "theme_fg_color", 1};
    case SystemColorName::secondaryLabel:
      return {"window_fg_color", "theme_fg_color", systemColorsDimLabelOpacity};
    case SystemColorName::quaternaryLabel:
      return {"window_fg_color", "theme_fg_color", systemColorsQuaternaryLabelOpacity};
    case SystemColorName::windowBackground:
      return {"window_bg_color", "theme_bg_color", 1};
    case SystemColorName::controlBackground:
    case SystemColorName::underPageBackground:
      return {"view_bg_color", "theme_base_color", 1};
    case SystemColorName::selectedContentBackground:
      return {"theme_selected_bg_color", "accent_bg_color", 1};
    case SystemColorName::separator:
      return {"borders", "unfocused_borders", 1};
  }
  return {"window_fg_color", "theme_fg_color", 1};
}

ColorScheme GtkSystemColors::currentColorScheme() {
  if (!gtk_settings_get_default()) return ColorScheme::light;
  // The theme's own window colour says which scheme is on screen, however the dark theme was chosen: the
  // application's preference, the theme's name, or GTK_THEME in the environment (which the settings
  // never show).
  const SrgbColor window = resolve(SystemColorName::windowBackground);
  const double luminance = 0.2126 * window.red + 0.7152 * window.green + 0.0722 * window.blue;
  return luminance < 0.5 ? ColorScheme::dark : ColorScheme::light;
}

SrgbColor GtkSystemColors::resolve(SystemColorName name) {
  SystemColorSource source = systemColorSource(name);
  GtkStyleContext* context = systemColorsStyleContext();
  GdkRGBA rgba{0, 0, 0, 1};
  if (!gtk_style_context_lookup_color(context, source.themeColor, &rgba)) {
    gtk_style_context_lookup_color(context, source.fallbackThemeColor, &rgba);
  }
  return SrgbColor{rgba.red, rgba.green, rgba.blue, rgba.alpha}.withOpacity(source.opacity);
}

SrgbColor GtkSystemColors::resolve(const WayfernColor& color) {
  if (const auto* fixed = std::get_if<SrgbColor>(&color)) return *fixed;
  const auto& system = std::get<SystemColor>(color);
  return resolve(system.name).withOpacity(system.opacity);
}

}  // namespace wayfern
