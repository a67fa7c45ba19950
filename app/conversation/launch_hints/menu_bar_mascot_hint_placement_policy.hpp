#pragma once
// Where the menu-bar bubble goes: 312 x 140 points (a 132-point body under an 8-point arrow) hanging 6
// points below the status item's button, centred on it but kept 12 points inside the screen, with the
// arrow's tip over the button's middle.
#include <optional>

#include "app/windows/observation_model/global_coordinates.hpp"

namespace wayfern {

// Both in the bottom-left global space.
struct MenuBarMascotHintAnchor {
  AppKitGlobalRect buttonFrame;
  AppKitGlobalRect screenFrame;  // the whole frame of the screen holding the button
  friend bool operator==(const MenuBarMascotHintAnchor&, const MenuBarMascotHintAnchor&) = default;
};

struct MenuBarMascotHintPlacement {
  AppKitGlobalRect frame;
  double arrowX = 0;  // the arrow tip from the frame's left edge
  friend bool operator==(const MenuBarMascotHintPlacement&, const MenuBarMascotHintPlacement&) = default;
};

struct MenuBarMascotHintPlacementPolicy {
  static constexpr double kWidth = 312;
  static constexpr double kHeight = 140;
  static constexpr double kArrowHeight = 8;
  static constexpr double kScreenMargin = 12;
  static constexpr double kGapBelowButton = 6;
  static constexpr double kMinimumArrowX = 26;
  static constexpr double kMaximumArrowX = 286;

  // None when a value is not finite, the button is empty or not on the screen, the screen is too narrow
  // or too low, or the arrow would leave the body's straight top edge.
  std::optional<MenuBarMascotHintPlacement> placement(const MenuBarMascotHintAnchor& anchor) const;
};

}  // namespace wayfern
