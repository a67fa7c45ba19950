#pragma once
// The full-screen hand-off card: the blue arrow pointing up to the panel, the selected character's
// figure, one line of text and a close button, on a rounded card of 352 x 72 points. Hovering the card
// is reported, so that its owner can hold its timer. Main thread.
#include <gtk/gtk.h>

#include <filesystem>
#include <functional>

#include "app/shared_ui/style/wayfern_color.hpp"
#include "app/shared_values/mascot_appearance_id.hpp"
#include "app/shared_values/wayfern_language.hpp"

namespace wayfern {

struct FullscreenMascotHandoffHintView {
  static constexpr int kFigureSize = 42;
  static constexpr int kSpacing = 12;
  static constexpr int kHorizontalPadding = 14;
  static constexpr double kCornerRadius = 18;

  ColorScheme colorScheme = ColorScheme::light;
  MascotAppearanceID appearance;
  std::filesystem::path figureDirectory;  // holds "<appearance raw value>.png"
  WayfernLanguage language = WayfernLanguage::english;
  std::function<void()> close;
  std::function<void(bool isHovering)> hoverChanged;

  // A new floating widget of the card's size.
  GtkWidget* make() const;
};

}  // namespace wayfern
