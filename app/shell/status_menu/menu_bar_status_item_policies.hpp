#pragma once
// The status item's two small decisions: which icon it shows (the application's, or the figure of
// the selected mascot while that figure is not on screen) and what a press on it does; the one-shot
// capture of the companion's target taken when the press begins is the companion's entry points'.
// Main context only.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "app/companion/entry_points/menu_bar_interaction_target_capture.hpp"
#include "app/companion/mascot_presentation/mascot_conditional_visibility.hpp"
#include "app/shared_values/mascot_appearance_id.hpp"
#include "app/shared_values/system_permission.hpp"

namespace wayfern {

struct MenuBarStatusItemIconContent {
  struct Mascot {
    MascotAppearanceID appearance;
    bool operator==(const Mascot&) const = default;
  };
  struct Application {
    bool operator==(const Application&) const = default;
  };

  std::variant<Mascot, Application> content;
  bool operator==(const MenuBarStatusItemIconContent&) const = default;
};

struct MenuBarStatusItemIconObservation {
  MenuBarStatusItemIconContent content;
  MascotConditionalVisibility conditionalVisibility = MascotConditionalVisibility::visible{};
  SystemPermissionAuthorization accessibilityAuthorization = SystemPermissionAuthorization::notGranted;
  bool operator==(const MenuBarStatusItemIconObservation&) const = default;
};

struct MenuBarStatusItemIconInputs {
  struct MascotCoordinator {
    MascotConditionalVisibility conditionalVisibility;
    MascotAppearanceID selectedAppearance;
  };
  // Absent while mascot presentation is unavailable.
  std::optional<MascotCoordinator> mascot;
  bool mascotPreferenceVisible = true;
  // The application model's permission snapshot; absent without an application model.
  std::optional<SystemPermissionSnapshot> permissions;
};

struct MenuBarStatusItemIconPolicy {
  static constexpr const char* kApplicationIconName = "WayfernMenuBarIcon";

  static MenuBarStatusItemIconObservation decide(const MenuBarStatusItemIconInputs& inputs);
  // The icon's name in the package's icon directory: the application's, or the appearance's raw value.
  static std::string iconName(const MenuBarStatusItemIconContent& content);
};

// A mouse press the status item sees, and the item's button, each in its window's coordinates.
struct MenuBarStatusItemPointerEvent {
  enum class Kind { leftMouseDown, rightMouseDown, other };
  Kind kind = Kind::other;
  std::optional<unsigned long> window;  // absent: no window
  double x = 0;
  double y = 0;
};

struct MenuBarStatusItemButton {
  std::optional<unsigned long> window;
  double x = 0;  // the button's frame in its window
  double y = 0;
  double width = 0;
  double height = 0;
};

enum class MenuBarStatusItemInteraction {
  passThrough,
  // A left press: prepare, and let the button send its action when the press ends.
  prepareAndPassThrough,
  // A right press: prepare, show the menu, finish once it closes, and consume the press.
  prepareShowMenuFinishAndConsume,
};

struct MenuBarStatusItemInteractionPolicy {
  static MenuBarStatusItemInteraction decide(const MenuBarStatusItemPointerEvent& event,
                                             const MenuBarStatusItemButton& button);
};

}  // namespace wayfern
