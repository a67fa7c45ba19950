#include "app/shared_ui/style/theme_style_sheet.hpp"

#include <gtk/gtk.h>
#include <fmt/format.h>

#include "app/shared_ui/style/gtk_system_colors.hpp"

namespace wayfern {

namespace {

// What makes the sheet's text, kept on its provider.
struct ThemeStyleSheetMaker {
  std::string (*css)(ColorScheme);
};
constexpr const char* kThemeStyleSheetMakerKey = "theme-style-sheet-maker";

void reloadThemeStyleSheet(GtkSettings*, GParamSpec*, gpointer provider) {
  const auto* maker = static_cast<ThemeStyleSheetMaker*>(g_object_get_data(G_OBJECT(provider), kThemeStyleSheetMakerKey));
  gtk_css_provider_load_from_data(GTK_CSS_PROVIDER(provider), maker->css(GtkSystemColors::currentColorScheme()).c_str(), -1);
}

}  // namespace

void installThemeStyleSheet(const char* key, std::string (*css)(ColorScheme colorScheme)) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || g_object_get_data(G_OBJECT(display), key)) return;
  GtkCssProvider* provider = gtk_css_provider_new();
  g_object_set_data_full(G_OBJECT(provider), kThemeStyleSheetMakerKey, new ThemeStyleSheetMaker{css},
                         [](gpointer maker) { delete static_cast<ThemeStyleSheetMaker*>(maker); });
  reloadThemeStyleSheet(nullptr, nullptr, provider);
  gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(provider), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_set_data_full(G_OBJECT(display), key, provider, g_object_unref);
  GtkSettings* settings = gtk_settings_get_for_display(display);
  for (const char* signal : {"notify::gtk-application-prefer-dark-theme", "notify::gtk-theme-name"}) {
    g_signal_connect_object(settings, signal, G_CALLBACK(reloadThemeStyleSheet), provider, GConnectFlags{});
  }
}

std::string themeCssColor(const WayfernColor& color, double opacity) {
  const SrgbColor value = GtkSystemColors::resolve(color).withOpacity(opacity);
  return fmt::format("rgba({:.0f},{:.0f},{:.0f},{:.3f})", value.red * 255, value.green * 255, value.blue * 255,
                     value.alpha);
}

}  // namespace wayfern
