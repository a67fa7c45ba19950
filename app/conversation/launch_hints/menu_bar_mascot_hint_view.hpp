#pragma once
// The menu-bar bubble: a speech bubble of 312 x 140 points whose arrow points up at the panel's status
// icon, with the icon the status item shows, a title, a message, the right-click note and a close
// button. Main thread.
#include <gtk/gtk.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "app/shared_ui/style/wayfern_color.hpp"
#include "app/shared_values/mascot_appearance_id.hpp"
#include "app/shared_values/wayfern_language.hpp"

namespace wayfern {

struct MenuBarMascotHintView {
  static constexpr int kBodyHeight = 132;
  static constexpr int kIconSize = 20;
  static constexpr int kLeadingPadding = 16;
  static constexpr int kTrailingPadding = 12;
  static constexpr int kRowSpacing = 8;
  static constexpr int kColumnSpacing = 5;
  static constexpr int kTitleSpacing = 6;
  static constexpr const char* kApplicationIconName = "WayfernMenuBarIcon";

  ColorScheme colorScheme = ColorScheme::light;
  double arrowX = 0;
  // The figure the status item shows; none: it shows the application's icon.
  std::optional<MascotAppearanceID> mascot;
  std::filesystem::path figureDirectory;  // "<appearance raw value>.png"
  std::filesystem::path iconDirectory;    // "WayfernMenuBarIcon-symbolic.svg"
  WayfernLanguage language = WayfernLanguage::english;
  std::function<void()> close;

  // A new floating widget of the bubble's size.
  GtkWidget* make() const;
};

}  // namespace wayfern
