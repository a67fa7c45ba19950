#pragma once
// The colour values the native views draw with: fixed sRGB colours, and system colours that follow the
// desktop theme by themselves and are only resolved when drawn.
#include <variant>

namespace wayfern {

enum class ColorScheme { light, dark, other };

// sRGB components and alpha on the 0-1 scale.
struct SrgbColor {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;

  static constexpr SrgbColor grey(double level, double alpha = 1) { return {level, level, level, alpha}; }
  // Components given as 8-bit values.
  static constexpr SrgbColor bytes(int red, int green, int blue, double alpha = 1) {
    return {red / 255.0, green / 255.0, blue / 255.0, alpha};
  }
  constexpr SrgbColor withOpacity(double opacity) const { return {red, green, blue, alpha * opacity}; }
  bool operator==(const SrgbColor&) const = default;
};

enum class SystemColorName {
  accent,
  label,
  secondaryLabel,
  windowBackground,
  controlBackground,
  separator,
  quaternaryLabel,
  underPageBackground,
  selectedContentBackground,
};

// A theme colour, with an opacity that multiplies its alpha.
struct SystemColor {
  SystemColorName name;
  double opacity = 1;
  bool operator==(const SystemColor&) const = default;
};

using WayfernColor = std::variant<SrgbColor, SystemColor>;

}  // namespace wayfern
