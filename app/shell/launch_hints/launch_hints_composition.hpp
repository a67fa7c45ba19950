#pragma once
// The two one-time launch hints as the menu-bar controller owns them: built only when the mascot's
// presentation and the companion are both composed, each with a hint panel of its own, and fed from the
// status icon's observation.
//
//   auto hints = composeLaunchHints(inputs);      // with the menu-bar controller
//   hints.iconObservationChanged(observation);    // each time the icon observation fires
//   hints.companionToggledFromStatusItem();       // a click on the icon opened or closed the companion
//   hints.stop();                                 // the menu-bar controller stops
#include <boost/asio/any_io_executor.hpp>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "app/shell/launch_hints/fullscreen_mascot_handoff_hint_controller.hpp"
#include "app/shell/launch_hints/menu_bar_mascot_hint_controller.hpp"

namespace wayfern {

class MascotAppearanceModel;
class MascotPresentationCoordinator;

struct LaunchHintInputs {
  boost::asio::any_io_executor mainExecutor;
  foundation::Clock* clock = nullptr;
  // None: no mascot presentation, and no hints.
  std::shared_ptr<MascotPresentationCoordinator> mascot;
  std::shared_ptr<const MascotAppearanceModel> appearance;
  bool companionComposed = false;
  WayfernSettingsAccess settings = WayfernSettingsAccess::unavailable({});
  // The status icon's button and its screen; none while unknown.
  std::function<std::optional<MenuBarMascotHintAnchor>()> statusItemAnchor;
  // The settings' effective interface language.
  std::function<WayfernLanguage()> interfaceLanguage;
  // Reads both authorizations from the system, refreshes the application model's snapshot with them
  // and gives its Accessibility entry; none once the application model is gone.
  std::function<std::optional<SystemPermissionAuthorization>()> refreshedAccessibility;
  // The user's mascot visibility preference.
  std::function<bool()> mascotPreferenceVisible;
  // The primary display's maximum y, for the panels' placement.
  std::function<double()> topLeftReferenceMaxY;
  std::function<ColorScheme()> colorScheme;
  std::filesystem::path figureDirectory;
  std::filesystem::path iconDirectory;
  // Makes the hint panels; the screen-saver-level panel of the desktop by default.
  std::function<std::shared_ptr<HintPanelPresenting>()> makePresenter;
};

class LaunchHints {
 public:
  LaunchHints() = default;
  LaunchHints(std::shared_ptr<FullscreenMascotHandoffHintController> fullscreen,
              std::shared_ptr<MenuBarMascotHintController> menuBar, std::shared_ptr<HintPanelPresenting> menuBarPanel);

  void iconObservationChanged(const MenuBarStatusItemIconObservation& observation);
  void companionToggledFromStatusItem();
  void stop();

  const std::shared_ptr<FullscreenMascotHandoffHintController>& fullscreen() const { return fullscreen_; }
  const std::shared_ptr<MenuBarMascotHintController>& menuBar() const { return menuBar_; }

 private:
  std::shared_ptr<FullscreenMascotHandoffHintController> fullscreen_;
  std::shared_ptr<MenuBarMascotHintController> menuBar_;
  std::shared_ptr<HintPanelPresenting> menuBarPanel_;
};

// No hints (an empty LaunchHints) without a mascot or a companion.
LaunchHints composeLaunchHints(LaunchHintInputs inputs);

}  // namespace wayfern
