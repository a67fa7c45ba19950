#pragma once
// The text font of the native views: the bundled variable face at optical size 14 and the requested
// weight, or the system font when that face could not be proven.
#include <memory>
#include <optional>
#include <string>

#include <pango/pango.h>

#include "app/shared_ui/style/figma_conversation_font_report.hpp"

namespace wayfern {

using PangoFontDescriptionPointer = std::unique_ptr<PangoFontDescription, decltype(&pango_font_description_free)>;

struct FigmaConversationInterfaceFont {
  static constexpr const char* bundledFamily = "DM Sans";
  static constexpr const char* systemFamily = "Sans";
  static constexpr double opticalSize = 14;

  std::string family;
  double size = 0;  // logical pixels, the points of the views
  PangoWeight weight = PANGO_WEIGHT_NORMAL;
  std::optional<double> weightAxis;  // the bundled face's weight axis value; absent for the system font

  // Pango's "opsz=14,wght=N" form; empty for the system font.
  std::string variations() const;

  // Any thread; reads the process's font report, computing it on first use.
  static FigmaConversationInterfaceFont make(double size, double weight);
  static FigmaConversationInterfaceFont make(double size, double weight,
                                             const FigmaConversationFontAvailability& interface);

  PangoFontDescriptionPointer description() const;
  // The same font as CSS declarations for GTK style sheets.
  std::string css() const;
};

// The shared font constants beside the palette.
struct WayfernFonts {
  static PangoFontDescriptionPointer heroTitleFont();
  static PangoFontDescriptionPointer bodyBoldFont();
  static PangoFontDescriptionPointer bodyFont();
  static PangoFontDescriptionPointer bodyMediumFont();
  static PangoFontDescriptionPointer captionFont();
  static PangoFontDescriptionPointer titleMediumFont();
};

}  // namespace wayfern
