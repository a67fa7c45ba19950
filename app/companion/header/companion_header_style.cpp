#include "app/companion/header/companion_header_style.hpp"

#include <fmt/format.h>

#include <string>

#include "app/shared_ui/style/figma_conversation_colors.hpp"
#include "app/shared_ui/style/figma_conversation_interface_font.hpp"
#include "app/shared_ui/style/theme_style_sheet.hpp"
#include "app/shared_ui/widgets/capsule_tooltip_surface.hpp"

namespace wayfern {
namespace {

std::string font(double size, double weight) { return FigmaConversationInterfaceFont::make(size, weight).css(); }

std::string companionHeaderStyleSheet(ColorScheme scheme) {
  namespace colors = FigmaConversationColors;
  const auto color = [scheme](const NamedColorSet& set) { return themeCssColor(set.forScheme(scheme)); };
  // The design's ultra-thin material under the dark sheet has no GTK counterpart: a translucent dark fill.
  const std::string sheetFill = scheme == ColorScheme::dark
                                    ? fmt::format(
                                          "background-image: linear-gradient({0}, {0}); background-color: "
                                          "rgba(30, 30, 32, 0.92);",
                                          color(colors::white100White10))
                                    : fmt::format("background-color: {};", color(colors::white100White10));
  return fmt::format(
      R"(.companion-header-bar {{ padding: 0 16px; min-height: 42px; }}
.companion-header-identity {{ opacity: 0.9; }}
.companion-header-following {{ {caption} color: {black40}; }}
.companion-header-application {{ {caption} color: {black72}; }}
button.companion-header-action, button.companion-history-close {{ min-width: 26px; min-height: 26px; padding: 0;
  margin: 0; border-radius: 8px; border: none; box-shadow: none; outline: none; background: none; color: {black100}; }}
button.companion-header-action {{ opacity: 0.9; }}
button.companion-header-action:hover, button.companion-header-action:focus,
button.companion-history-close:hover, button.companion-history-close:focus {{ background-color: {black5}; }}
.companion-history-scrim {{ background-color: {scrim}; }}
.companion-history-sheet {{ {sheetFill} border: 1px solid {black8}; border-bottom: none; border-radius: 28px 28px 0 0;
  padding: 16px; }}
.companion-history-title {{ {title} color: {black90}; min-height: 24px; }}
.companion-history-title-row {{ padding-bottom: 16px; }}
button.companion-history-row {{ padding: 10px; border-radius: 16px; border: none; box-shadow: none; outline: none;
  background: none; }}
button.companion-history-row:hover, button.companion-history-row:focus {{ background-color: {black5}; }}
button.companion-history-row.current, button.companion-history-row.current:hover,
button.companion-history-row.current:focus {{ background-color: {current}; }}
.companion-history-row-title {{ {rowTitle} color: {black90}; min-height: 20px; }}
.companion-history-row-time {{ {rowTime} color: {black40}; min-height: 14px; }}
.companion-history-empty-text {{ {emptyText} color: {black40}; min-height: 24px; }}
.companion-history-failed-icon, .companion-history-strip-icon {{ color: {red}; }}
.companion-history-failed-text {{ {rowTitle} color: {black56}; }}
button.companion-history-footer {{ {footer} color: {black56}; min-height: 34px; border: none; box-shadow: none;
  background: none; }}
.companion-history-strip {{ padding: 8px 12px; background-color: {stripFill}; border-top: 1px solid {black8}; }}
.companion-history-strip-text {{ {rowTime} color: {black56}; }}
{tooltip}
)",
      fmt::arg("caption", font(12, 400)), fmt::arg("title", font(18, 600)), fmt::arg("rowTitle", font(14, 500)),
      fmt::arg("rowTime", font(12, 400)), fmt::arg("emptyText", font(16, 400)), fmt::arg("footer", font(12, 500)),
      fmt::arg("black100", color(colors::black100White100)), fmt::arg("black90", color(colors::black90White90)),
      fmt::arg("black72", color(colors::black72White72)), fmt::arg("black56", color(colors::black56White56)),
      fmt::arg("black40", color(colors::black40White40)), fmt::arg("black8", color(colors::black8White8)),
      fmt::arg("black5", color(colors::black5White5)), fmt::arg("scrim", color(colors::black10Black10)),
      fmt::arg("current", color(colors::blue15Blue10)), fmt::arg("red", color(colors::red100)),
      fmt::arg("stripFill", color(colors::white100White10)), fmt::arg("sheetFill", sheetFill),
      fmt::arg("tooltip", capsuleTooltipStyleSheet(scheme)));
}

}  // namespace

void installCompanionHeaderStyle() { installThemeStyleSheet("companion-header-style", &companionHeaderStyleSheet); }

}  // namespace wayfern
