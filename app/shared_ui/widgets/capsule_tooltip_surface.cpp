#include "app/shared_ui/widgets/capsule_tooltip_surface.hpp"

#include <gtk/gtk.h>

#include <fmt/format.h>

#include "app/shared_ui/style/figma_conversation_colors.hpp"
#include "app/shared_ui/style/figma_conversation_interface_font.hpp"
#include "app/shared_ui/style/theme_style_sheet.hpp"

namespace wayfern {

CapsuleTooltipSurface::CapsuleTooltipSurface(const std::string& text, bool reduceTransparency) {
  installThemeStyleSheet("capsule-tooltip-style", capsuleTooltipStyleSheet);
  label_ = gtk_label_new(text.c_str());
  // One line at its full size: never wrapped or cut.
  gtk_label_set_wrap(GTK_LABEL(label_), FALSE);
  gtk_label_set_ellipsize(GTK_LABEL(label_), PANGO_ELLIPSIZE_NONE);
  gtk_label_set_single_line_mode(GTK_LABEL(label_), TRUE);
  root_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  g_object_ref_sink(root_);
  gtk_widget_add_css_class(root_, kCssClass);
  if (reduceTransparency) gtk_widget_add_css_class(root_, kReducedTransparencyCssClass);
  gtk_widget_set_halign(root_, GTK_ALIGN_START);
  gtk_widget_set_valign(root_, GTK_ALIGN_START);
  gtk_box_append(GTK_BOX(root_), label_);
  gtk_widget_set_can_target(root_, FALSE);
  gtk_accessible_update_state(GTK_ACCESSIBLE(root_), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
  gtk_accessible_update_state(GTK_ACCESSIBLE(label_), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
}

CapsuleTooltipSurface::~CapsuleTooltipSurface() { g_object_unref(root_); }

std::string capsuleTooltipStyleSheet(ColorScheme scheme) {
  namespace colors = FigmaConversationColors;
  // The material under the capsule's own fill: the window colour, mostly opaque.
  const WayfernColor material = SystemColor{SystemColorName::windowBackground, 0.8};
  const std::string fill = themeCssColor(colors::black90White90.forScheme(scheme));
  return fmt::format(
      ".{0} {{ padding: 6px 12px; border-radius: 999px; background-color: {1};"
      " background-image: linear-gradient({2}, {2}); box-shadow: 0 2px 6px {3}; }}\n"
      ".{0}.{4} {{ background-color: {5}; }}\n"
      ".{0} > label {{ color: {6}; {7} }}\n",
      CapsuleTooltipSurface::kCssClass, themeCssColor(material), fill, themeCssColor(colors::black8White8.forScheme(scheme)),
      CapsuleTooltipSurface::kReducedTransparencyCssClass, themeCssColor(colors::black100White100.forScheme(scheme)),
      themeCssColor(colors::white100Black100.forScheme(scheme)), FigmaConversationInterfaceFont::make(13, 500).css());
}

}  // namespace wayfern
