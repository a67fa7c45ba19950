#include "app/shared_ui/style/corvane_talvo_primary_capsule_button_style.hpp"

#include <fmt/format.h>

#include "app/shared_ui/style/figma_conversation_colors.hpp"
#include "app/shared_ui/style/gtk_system_colors.hpp"

namespace wayfern {
namespace {

std::string capsuleCssColor(SrgbColor color) {
  auto byte = [](double v) { return static_cast<int>(v * 255 + 0.5); };
  return fmt::format("rgba({},{},{},{})", byte(color.red), byte(color.green), byte(color.blue), color.alpha);
}

void capsuleApplyOpacity(GtkWidget* widget) {
  GtkStateFlags flags = gtk_widget_get_state_flags(widget);
  gtk_widget_set_opacity(widget, CorvaneTalvoPrimaryCapsuleButtonStyle::opacity(
                                     (flags & GTK_STATE_FLAG_INSENSITIVE) == 0, (flags & GTK_STATE_FLAG_ACTIVE) != 0));
}

void capsuleStateChanged(GtkWidget* widget, GtkStateFlags, gpointer) { capsuleApplyOpacity(widget); }

void capsuleReloadCss(GtkCssProvider* provider) {
  std::string css = CorvaneTalvoPrimaryCapsuleButtonStyle::css(GtkSystemColors::currentColorScheme(),
                                                               CorvaneTalvoPrimaryCapsuleButtonStyle::font());
  gtk_css_provider_load_from_data(provider, css.c_str(), static_cast<gssize>(css.size()));
}

void capsuleSchemeChanged(GObject*, GParamSpec*, gpointer provider) { capsuleReloadCss(GTK_CSS_PROVIDER(provider)); }

// One style sheet per display, kept for the display's lifetime.
void capsuleInstallProvider(GdkDisplay* display) {
  static constexpr const char* installedKey = "corvane-talvo-primary-capsule-provider";
  if (g_object_get_data(G_OBJECT(display), installedKey)) return;
  GtkCssProvider* provider = gtk_css_provider_new();
  capsuleReloadCss(provider);
  gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(provider),
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_set_data_full(G_OBJECT(display), installedKey, provider, g_object_unref);
  GtkSettings* settings = gtk_settings_get_for_display(display);
  g_signal_connect_object(settings, "notify::gtk-application-prefer-dark-theme", G_CALLBACK(capsuleSchemeChanged),
                          provider, GConnectFlags{});
  g_signal_connect_object(settings, "notify::gtk-theme-name", G_CALLBACK(capsuleSchemeChanged), provider,
                          GConnectFlags{});
}

}  // namespace

double CorvaneTalvoPrimaryCapsuleButtonStyle::opacity(bool enabled, bool pressed) {
  if (!enabled) return 0.5;
  return pressed ? 0.78 : 1.0;
}

FigmaConversationInterfaceFont CorvaneTalvoPrimaryCapsuleButtonStyle::font() {
  return FigmaConversationInterfaceFont::make(fontSize, fontWeight);
}

std::string CorvaneTalvoPrimaryCapsuleButtonStyle::css(ColorScheme colorScheme,
                                                       const FigmaConversationInterfaceFont& font) {
  // The theme's own button frame, shadow and hover shades are replaced; the capsule's radius is half
  // its height.
  return fmt::format(
      "button.{0}, button.{0}:hover, button.{0}:active, button.{0}:disabled {{"
      " min-height: {1}px; min-width: 0; padding: 0 {2}px; margin: 0; border: none; border-radius: {3}px;"
      " box-shadow: none; outline-offset: -2px; background: none; background-color: {4}; color: {5}; {6} }}\n"
      "button.{0} > * {{ color: {5}; }}\n",
      cssClass, height, horizontalInset, height / 2,
      capsuleCssColor(FigmaConversationColors::black100White100.forScheme(colorScheme)),
      capsuleCssColor(FigmaConversationColors::white100Black100.forScheme(colorScheme)), font.css());
}

void CorvaneTalvoPrimaryCapsuleButtonStyle::apply(GtkButton* button) {
  GtkWidget* widget = GTK_WIDGET(button);
  if (gtk_widget_has_css_class(widget, cssClass)) return;
  capsuleInstallProvider(gtk_widget_get_display(widget));
  gtk_widget_add_css_class(widget, cssClass);
  gtk_widget_set_valign(widget, GTK_ALIGN_CENTER);
  capsuleApplyOpacity(widget);
  g_signal_connect(widget, "state-flags-changed", G_CALLBACK(capsuleStateChanged), nullptr);
}

}  // namespace wayfern
