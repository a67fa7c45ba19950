#include "app/shared_ui/style/figma_conversation_interface_font.hpp"

#include <fmt/format.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>

namespace wayfern {
namespace {

PangoWeight interfaceFontFallbackWeight(double weight) {
  if (weight == 600) return PANGO_WEIGHT_SEMIBOLD;
  if (weight == 500) return PANGO_WEIGHT_MEDIUM;
  return PANGO_WEIGHT_NORMAL;
}

PangoFontDescriptionPointer interfaceFontSystem(double size, PangoWeight weight) {
  return FigmaConversationInterfaceFont{FigmaConversationInterfaceFont::systemFamily, size, weight, std::nullopt}
      .description();
}

// The family and style of the face whose PostScript name this is, when fontconfig knows one.
std::optional<std::pair<std::string, std::string>> interfaceFontFaceByPostScriptName(const char* name) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(name));
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_POSTSCRIPT_NAME, nullptr);
  FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
  std::optional<std::pair<std::string, std::string>> face;
  FcChar8 *family = nullptr, *style = nullptr;
  if (fonts && fonts->nfont > 0 && FcPatternGetString(fonts->fonts[0], FC_FAMILY, 0, &family) == FcResultMatch &&
      FcPatternGetString(fonts->fonts[0], FC_STYLE, 0, &style) == FcResultMatch) {
    face.emplace(reinterpret_cast<const char*>(family), reinterpret_cast<const char*>(style));
  }
  if (fonts) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return face;
}

}  // namespace

FigmaConversationInterfaceFont FigmaConversationInterfaceFont::make(double size, double weight) {
  return make(size, weight, FigmaConversationFontPreparationReport::shared().interface);
}

FigmaConversationInterfaceFont FigmaConversationInterfaceFont::make(
    double size, double weight, const FigmaConversationFontAvailability& interface) {
  if (!interface.bundled()) return {systemFamily, size, interfaceFontFallbackWeight(weight), std::nullopt};
  // The weight axis takes the value as asked; the Pango weight only helps pick the nearest instance.
  auto pangoWeight = static_cast<PangoWeight>(std::lround(std::clamp(weight, 100.0, 1000.0)));
  return {bundledFamily, size, pangoWeight, weight};
}

PangoFontDescriptionPointer FigmaConversationInterfaceFont::description() const {
  PangoFontDescriptionPointer font(pango_font_description_new(), pango_font_description_free);
  pango_font_description_set_family(font.get(), family.c_str());
  pango_font_description_set_absolute_size(font.get(), size * PANGO_SCALE);
  pango_font_description_set_weight(font.get(), weight);
  if (weightAxis) pango_font_description_set_variations(font.get(), variations().c_str());
  return font;
}

std::string FigmaConversationInterfaceFont::variations() const {
  if (!weightAxis) return {};
  return fmt::format("opsz={},wght={}", opticalSize, *weightAxis);
}

std::string FigmaConversationInterfaceFont::css() const {
  std::string declarations =
      fmt::format("font-family: \"{}\"; font-size: {}px; font-weight: {};", family, size, static_cast<int>(weight));
  if (weightAxis) {
    declarations += fmt::format(" font-variation-settings: \"opsz\" {}, \"wght\" {};", opticalSize, *weightAxis);
  }
  return declarations;
}

PangoFontDescriptionPointer WayfernFonts::heroTitleFont() {
  // Requested by PostScript name; where no such face is installed the default font of that size serves.
  static const auto face = interfaceFontFaceByPostScriptName("CormorantGaramondLight-BoldItalic");
  PangoFontDescriptionPointer font = interfaceFontSystem(44, PANGO_WEIGHT_NORMAL);
  if (face) {
    pango_font_description_set_family(font.get(), face->first.c_str());
    PangoFontDescription* style = pango_font_description_from_string(face->second.c_str());
    pango_font_description_merge(font.get(), style, TRUE);
    pango_font_description_free(style);
  }
  return font;
}

PangoFontDescriptionPointer WayfernFonts::bodyBoldFont() { return interfaceFontSystem(14, PANGO_WEIGHT_BOLD); }
PangoFontDescriptionPointer WayfernFonts::bodyFont() { return interfaceFontSystem(14, PANGO_WEIGHT_NORMAL); }
PangoFontDescriptionPointer WayfernFonts::bodyMediumFont() { return interfaceFontSystem(14, PANGO_WEIGHT_MEDIUM); }
PangoFontDescriptionPointer WayfernFonts::captionFont() { return interfaceFontSystem(12, PANGO_WEIGHT_NORMAL); }
PangoFontDescriptionPointer WayfernFonts::titleMediumFont() { return interfaceFontSystem(16, PANGO_WEIGHT_MEDIUM); }

}  // namespace wayfern
