#include "app/conversation/shared_styles/gtk_system_colors.hpp"

#include <gtk/gtk.h>

#include <string_view>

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
    case SystemColorName::separator:
      return {"borders", "unfocused_borders", 1};
  }
  return {"window_fg_color", "theme_fg_color", 1};
}

ColorScheme GtkSystemColors::currentColorScheme() {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return ColorScheme::light;
  gboolean preferDark = FALSE;
  gchar* themeName = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &preferDark, "gtk-theme-name", &themeName, nullptr);
  std::string_view theme = themeName ? themeName : "";
  bool darkTheme = theme.ends_with("-dark") || theme.ends_with(":dark");
  g_free(themeName);
  return preferDark || darkTheme ? ColorScheme::dark : ColorScheme::light;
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
