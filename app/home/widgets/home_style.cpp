#include "app/home/widgets/home_style.hpp"

#include <gtk/gtk.h>
#include <fmt/format.h>

#include "app/shared_ui/style/figma_conversation_interface_font.hpp"
#include "app/shared_ui/style/theme_style_sheet.hpp"
#include "app/shared_ui/style/wayfern_palette.hpp"

namespace wayfern {

namespace {

std::string homeCssColor(const WayfernColor& color, double opacity = 1) { return themeCssColor(color, opacity); }

std::string homeFont(double size, double weight) { return FigmaConversationInterfaceFont::make(size, weight).css(); }

}  // namespace

std::string HomeStyle::css(ColorScheme colorScheme) {
  const WayfernPalette palette(colorScheme);
  const std::string brand = homeCssColor(WayfernFixedColors::brandBlue);
  const bool dark = colorScheme == ColorScheme::dark;
  return fmt::format(R"(
.home-primary {{ color: {primary}; }}
.home-secondary {{ color: {secondary}; }}
.home-brand {{ color: {brandForeground}; }}
.home-title {{ {font14bold} color: {primary}; }}
.home-body {{ {font14} color: {primary}; }}
.home-detail {{ {font12} color: {secondary}; }}
.home-card {{ padding: 16px; border-radius: 24px; border: 1px solid {cardBorder}; background-color: {cardSurface}; }}
.home-card.primary-content {{ background-color: {primaryContentSurface}; }}
.home-gate-backdrop {{ background-color: rgba(0,0,0,0.28); }}
.home-gate-panel {{ padding: 28px; border-radius: 24px; background-color: {modalSurface}; border: 1px solid {cardBorder};
                    box-shadow: 0 10px 24px rgba(0,0,0,0.16); }}
.home-gate-symbol {{ min-width: 40px; min-height: 40px; border-radius: 20px; background-color: {brand10};
                     color: {brandForeground}; -gtk-icon-size: 18px; }}
.home-gate-success-symbol {{ min-width: 40px; min-height: 40px; border-radius: 20px; background-color: rgb(52,199,89);
                             color: white; -gtk-icon-size: 18px; }}
.home-gate-title {{ {font16medium} color: {primary}; }}
.home-gate-purpose {{ {font14} color: {secondary}; }}
.home-gate-next-step {{ {font14medium} color: {brandForeground}; }}
.home-drag-row {{ padding: 16px; border-radius: 16px; background-color: {controlFill72}; }}
.home-drag-title {{ {font14medium} color: {primary}; }}
.home-drag-icon {{ border-radius: 14px; border: 1px solid {cardBorder}; }}
.home-gate-note {{ {font12} color: {secondary}; padding: 12px; border-radius: 12px; background-color: {brand8}; }}
.home-gate-failure {{ {font12} color: rgb(255,59,48); }}
button.home-gate-primary {{ {font16medium} color: white; min-height: 42px; padding: 0; border: none; box-shadow: none;
                            border-radius: 21px; background: {brand}; }}
button.home-gate-primary:active {{ background: {brand78}; }}
button.home-gate-secondary {{ {font16medium} color: {primary}; min-height: 42px; padding: 0; border: none; box-shadow: none;
                              border-radius: 21px; background: {controlFill}; }}
button.home-gate-secondary:active {{ background: {controlFill72}; }}
.home-warning {{ {font13} color: {primary}; padding: 12px; border-radius: 10px; background-color: rgba(255,149,0,0.14); }}
.home-setup-warning {{ {font14bold} color: {primary}; }}
.home-setup-warning-icon {{ color: rgb(255,176,41); }}
.home-badge {{ {font12} color: {tertiary}; padding: 0 12px; min-height: 28px; border-radius: 14px; background-color: {controlFill}; }}
button.home-authorize {{ {font12} color: {inverse}; padding: 0 12px; min-height: 28px; border-radius: 14px; border: none;
                         box-shadow: none; background: {neutralAction}; }}
.home-hero-description {{ {font14} color: {primary}; }}
.home-feature {{ {font12} color: {brandForeground}; }}
.home-feature-separator {{ min-width: 1px; min-height: 12px; background-color: {cardBorder}; }}
button.home-open {{ {font16medium} color: white; min-width: 297px; min-height: 44px; padding: 0 40px; border: none;
                    box-shadow: none; border-radius: 22px; background: {brand}; }}
button.home-open:disabled {{ opacity: 0.52; }}
.home-open-notice {{ {font13} color: {primary}; margin-top: 4px; }}
button.home-shortcut-hint {{ {font11} color: {primary}; min-height: 20px; padding: 0; border: none; box-shadow: none; background: none; }}
.home-shortcut-pencil {{ opacity: 0; transition: opacity 120ms ease-out; }}
button.home-shortcut-hint:hover .home-shortcut-pencil {{ opacity: 1; }}
button.home-plain {{ padding: 0; border: none; box-shadow: none; background: none; min-height: 0; min-width: 0; }}
.home-pet-caption {{ {font12} color: {primary}; min-width: 72px; min-height: 28px; border-radius: 14px; background-color: {controlFill}; }}
.home-pet-caption.selected {{ color: {brandForeground}; }}
.home-gallery-tile {{ border-radius: 14px; border: 1px solid {cardBorder};
                      background-image: linear-gradient(to bottom right, rgba(199,231,250,{tileSky}), rgba(180,239,205,{tileMint}), rgba(239,237,249,{tileLavender})); }}
.home-gallery-tile.selected {{ border: 2px solid {brandForeground};
                               background-image: linear-gradient(to bottom right, rgba(70,98,246,0.18), rgba(180,239,205,{tileMint}), rgba(239,237,249,{tileLavender})); }}
.home-gallery-check {{ color: {brandForeground}; background-color: {modalSurface}; border-radius: 9px; margin: -4px -4px 0 0; }}
.home-visibility-hint {{ {font12} color: {primary}; }}
)",
      fmt::arg("primary", homeCssColor(palette.primaryText)), fmt::arg("secondary", homeCssColor(palette.secondaryText)),
      fmt::arg("tertiary", homeCssColor(palette.tertiaryText)), fmt::arg("inverse", homeCssColor(palette.inverseText)),
      fmt::arg("brandForeground", homeCssColor(palette.brandForeground)), fmt::arg("cardBorder", homeCssColor(palette.cardBorder)),
      fmt::arg("cardSurface", homeCssColor(palette.cardSurface)),
      fmt::arg("primaryContentSurface",
               dark ? homeCssColor(SystemColor{SystemColorName::windowBackground}) : homeCssColor(palette.cardSurface)),
      fmt::arg("modalSurface", homeCssColor(palette.modalSurface)), fmt::arg("controlFill", homeCssColor(palette.controlFill)),
      fmt::arg("controlFill72", homeCssColor(palette.controlFill, 0.72)),
      fmt::arg("neutralAction", homeCssColor(palette.neutralActionFill)), fmt::arg("brand", brand),
      fmt::arg("brand78", homeCssColor(WayfernFixedColors::brandBlue, 0.78)),
      fmt::arg("brand10", homeCssColor(WayfernFixedColors::brandBlue, 0.10)),
      fmt::arg("brand8", homeCssColor(WayfernFixedColors::brandBlue, 0.08)), fmt::arg("font11", homeFont(11, 400)),
      fmt::arg("font12", homeFont(12, 400)), fmt::arg("font13", homeFont(13, 400)), fmt::arg("font14", homeFont(14, 400)),
      fmt::arg("font14medium", homeFont(14, 500)), fmt::arg("font14bold", homeFont(14, 700)),
      fmt::arg("font16medium", homeFont(16, 500)), fmt::arg("tileSky", dark ? 0.18 : 0.46),
      fmt::arg("tileMint", dark ? 0.12 : 0.28), fmt::arg("tileLavender", dark ? 0.16 : 0.42));
}

void HomeStyle::apply() { installThemeStyleSheet("home-styles", &HomeStyle::css); }

GtkWidget* HomeStyle::withClass(GtkWidget* widget, const char* cssClass) {
  gtk_widget_add_css_class(widget, cssClass);
  return widget;
}

GtkWidget* HomeStyle::label(const std::string& text, const char* cssClass) {
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_label_set_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  return withClass(label, cssClass);
}

}  // namespace wayfern
