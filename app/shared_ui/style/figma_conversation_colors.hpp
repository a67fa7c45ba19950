#pragma once
// The thirteen named colours of the conversation design set. A name gives the light value before the
// hyphen and the dark value after it, as a colour and an opacity in percent; one value serves both
// when there is no hyphen.
#include <string_view>

#include "app/shared_ui/style/wayfern_color.hpp"

namespace wayfern {

struct NamedColorSet {
  std::string_view assetName;
  SrgbColor light;
  SrgbColor dark;

  // Any scheme other than dark takes the light value, as the design set defines no third one.
  constexpr SrgbColor forScheme(ColorScheme colorScheme) const {
    return colorScheme == ColorScheme::dark ? dark : light;
  }
};

// A namespace rather than a type, so the sets below can be written with the helpers beside them.
namespace FigmaConversationColors {

inline constexpr SrgbColor black{0, 0, 0};
inline constexpr SrgbColor white{1, 1, 1};
inline constexpr SrgbColor red = SrgbColor::bytes(229, 72, 77);
inline constexpr SrgbColor blue = SrgbColor::bytes(15, 122, 250);

// The light colour at its percentage, then the dark colour at its percentage.
constexpr NamedColorSet set(std::string_view name, SrgbColor light, double lightPercent, SrgbColor dark,
                            double darkPercent) {
  return NamedColorSet{name, light.withOpacity(lightPercent / 100), dark.withOpacity(darkPercent / 100)};
}

inline constexpr NamedColorSet black100White100 =
    set("FigmaConversationColors/black100-white100", black, 100, white, 100);
inline constexpr NamedColorSet black90White90 = set("FigmaConversationColors/black90-white90", black, 90, white, 90);
inline constexpr NamedColorSet black72White72 = set("FigmaConversationColors/black72-white72", black, 72, white, 72);
inline constexpr NamedColorSet black56White56 = set("FigmaConversationColors/black56-white56", black, 56, white, 56);
inline constexpr NamedColorSet black40White40 = set("FigmaConversationColors/black40-white40", black, 40, white, 40);
inline constexpr NamedColorSet black8White8 = set("FigmaConversationColors/black8-white8", black, 8, white, 8);
inline constexpr NamedColorSet black5White5 = set("FigmaConversationColors/black5-white5", black, 5, white, 5);
inline constexpr NamedColorSet black3White3 = set("FigmaConversationColors/black3-white3", black, 3, white, 3);
inline constexpr NamedColorSet red100 = set("FigmaConversationColors/red100", red, 100, red, 100);
inline constexpr NamedColorSet black10Black10 = set("FigmaConversationColors/black10-black10", black, 10, black, 10);
inline constexpr NamedColorSet white100Black100 =
    set("FigmaConversationColors/white100-black100", white, 100, black, 100);
inline constexpr NamedColorSet white100White10 = set("FigmaConversationColors/白100-白10", white, 100, white, 10);
inline constexpr NamedColorSet blue15Blue10 = set("FigmaConversationColors/蓝15-蓝10", blue, 15, blue, 10);

}  // namespace FigmaConversationColors

}  // namespace wayfern
