#include "app/shell/status_menu/menu_bar_status_item_policies.hpp"

namespace wayfern {

MenuBarStatusItemIconObservation MenuBarStatusItemIconPolicy::decide(const MenuBarStatusItemIconInputs& inputs) {
  MenuBarStatusItemIconObservation observation{
      .content = {MenuBarStatusItemIconContent::Application{}},
      .conditionalVisibility = MascotConditionalVisibility::visible{},
      .accessibilityAuthorization =
          inputs.permissions ? inputs.permissions->accessibility : SystemPermissionAuthorization::notGranted};
  if (!inputs.mascot) return observation;
  observation.conditionalVisibility = inputs.mascot->conditionalVisibility;
  // The item shows the mascot exactly when the figure is not on screen.
  const bool figureShown =
      inputs.mascotPreferenceVisible &&
      std::holds_alternative<MascotConditionalVisibility::visible>(inputs.mascot->conditionalVisibility.value);
  if (!figureShown) observation.content = {MenuBarStatusItemIconContent::Mascot{inputs.mascot->selectedAppearance}};
  return observation;
}

std::string MenuBarStatusItemIconPolicy::iconName(const MenuBarStatusItemIconContent& content) {
  if (const auto* mascot = std::get_if<MenuBarStatusItemIconContent::Mascot>(&content.content)) {
    return mascot->appearance.rawValue();
  }
  return kApplicationIconName;
}

MenuBarStatusItemInteraction MenuBarStatusItemInteractionPolicy::decide(const MenuBarStatusItemPointerEvent& event,
                                                                        const MenuBarStatusItemButton& button) {
  using Kind = MenuBarStatusItemPointerEvent::Kind;
  if (event.window != button.window) return MenuBarStatusItemInteraction::passThrough;
  const double x = event.x - button.x;
  const double y = event.y - button.y;
  if (x < 0 || y < 0 || x >= button.width || y >= button.height) return MenuBarStatusItemInteraction::passThrough;
  switch (event.kind) {
    case Kind::rightMouseDown: return MenuBarStatusItemInteraction::prepareShowMenuFinishAndConsume;
    case Kind::leftMouseDown: return MenuBarStatusItemInteraction::prepareAndPassThrough;
    case Kind::other: break;
  }
  return MenuBarStatusItemInteraction::passThrough;
}

}  // namespace wayfern
