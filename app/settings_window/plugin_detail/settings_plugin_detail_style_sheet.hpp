#pragma once
// The plugin detail sheet's style sheet (and the icon tile's), following the theme: the palette's
// canvas, title and secondary colours, the orange notices, the skeleton's bars and the tile's fill and
// border. Installed once per display. Main thread.
namespace wayfern {

struct SettingsPluginDetailStyleSheet {
  static void apply();
};

}  // namespace wayfern
