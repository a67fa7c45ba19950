#pragma once
// The palette of the home window, the conversation window and the permission guide, per colour scheme.
#include "app/shared_ui/style/wayfern_color.hpp"

namespace wayfern {

struct WayfernPalette {
  explicit WayfernPalette(ColorScheme colorScheme);

  WayfernColor brandForeground;
  WayfernColor primaryText;
  WayfernColor secondaryText;
  WayfernColor tertiaryText;
  WayfernColor inverseText;
  WayfernColor modalSurface;
  WayfernColor cardSurface;
  WayfernColor cardBorder;
  WayfernColor controlFill;
  WayfernColor neutralActionFill;
};

// The colour drawn behind a conversation page.
WayfernColor conversationSurface(ColorScheme colorScheme);

// The four fixed colours of the home window.
struct WayfernFixedColors {
  static constexpr SrgbColor brandBlue = SrgbColor::bytes(70, 98, 246);
  static constexpr SrgbColor mint{0.706, 0.937, 0.804};
  static constexpr SrgbColor sky{0.78, 0.906, 0.98};
  static constexpr SrgbColor lavender{0.937, 0.929, 0.976};
};

}  // namespace wayfern
