#pragma once
// The application model's operations a person triggers from the mascot, the global shortcut, the home
// window, the status item and its menu, and the commands. Opening, toggling or starting a companion task
// needs Accessibility trust: each such action reads both permissions again and, when trust is missing,
// records itself as the pending gated action and hands over to the home window's Accessibility gate (or
// opens the home window) instead of acting; it is not replayed later. Hiding the mascot asks once, in the
// hide confirmation, unless the person confirmed a hide before; showing it asks nothing.
//
// Every change of the permission snapshot, whoever published it, is reported to analytics.
//
// The companion's controllers exist only once the companion runtime (and, for the toggle, the mascot) has
// been composed on the desktop; until then, and without them, a granted action does nothing.
//
// GTK main context only. The mascot's visibility, the settings presentation and the appearance are read
// and written on the model's executor; what they answer comes back here.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/companion/mascot_target_resolution/mascot_overlay_presentation_failure.hpp"
#include "app/home/gates/home_permission_store.hpp"
#include "app/home_settings/mascot_appearance/mascot_appearance_service.hpp"
#include "app/home_settings/mascot_preferences/mascot_visibility_preference_model.hpp"
#include "app/home_settings/settings_presentation/wayfern_settings_presentation_model.hpp"
#include "app/shared_values/wayfern_global_shortcut.hpp"
#include "app/shared_values/wayfern_language.hpp"

namespace wayfern {

class AppModelUserActions final : public std::enable_shared_from_this<AppModelUserActions> {
  struct ConstructionToken {};

 public:
  // The mascot toggle controller's entry points; each empty one does nothing.
  struct CompanionMascotToggle {
    std::function<void()> toggleFromMascot;
    // `completion` runs after the toggle opened a companion (not after it closed one).
    std::function<void(std::function<void()> completion)> toggleCompanion;
    std::function<void()> startNewTask;
    // The target captured when the press on the status item began (or the menu opened), else the
    // mascot's current one.
    std::function<void()> startNewTaskFromMenuBar;
    // The press on the status item began, or the menu is about to open: the mascot's target is captured.
    std::function<void()> captureMenuBarSource;
    // The press ended (or the menu closed): the capture is reset.
    std::function<void()> discardMenuBarSource;
  };

  // The hide confirmation: `answer(true)` hides. The shortcut named, none when it is not listening; the
  // selected appearance's image, none without appearances.
  using ConfirmMascotHide =
      std::function<void(std::optional<WayfernGlobalShortcut> shortcut, std::optional<std::string> mascotImageName,
                         WayfernLanguage language, std::function<void(bool confirmed)> answer)>;

  struct Dependencies {
    HomePermissionStore* permissions = nullptr;  // required; outlives this object
    SystemPermissionProbe* probe = nullptr;      // required; outlives this object
    // Opens (or brings forward) the home window, which then shows the gate; used while no gate handler
    // is installed. None: nothing is opened.
    std::function<void()> openHomeWindow = {};
    // The mascot's visibility; none without settings: hiding and showing do nothing.
    std::shared_ptr<MascotVisibilityPreferenceModel> mascotVisibility = nullptr;
    // Where the visibility, the settings presentation and the appearance run.
    boost::asio::any_io_executor modelExecutor = {};
    std::shared_ptr<WayfernSettingsPresentationModel> settingsPresentation = nullptr;
    std::optional<MascotAppearanceService> mascotAppearance = std::nullopt;
    // The shortcut the global shortcut monitors now; none while it does not listen.
    std::function<std::optional<WayfernGlobalShortcut>()> monitoredShortcut = {};
    ConfirmMascotHide confirmMascotHide = {};        // none: a hide is never confirmed
    boost::asio::any_io_executor mainExecutor = {};  // the GTK main context's
  };

  static std::shared_ptr<AppModelUserActions> create(Dependencies dependencies);
  AppModelUserActions(ConstructionToken, Dependencies dependencies);
  ~AppModelUserActions();
  AppModelUserActions(const AppModelUserActions&) = delete;
  AppModelUserActions& operator=(const AppModelUserActions&) = delete;

  // The controllers once composed; an empty value removes them.
  void setCompanionMascotToggle(CompanionMascotToggle toggle) { toggle_ = std::move(toggle); }
  void setHomeCompanionOpen(std::function<void()> openCompanion) { homeOpen_ = std::move(openCompanion); }

  // Publishes both permissions read now.
  void refreshSystemPermissionSnapshot();

  // The gated actions.
  void openCompanionFromHome();
  void toggleMascotTarget();
  void toggleCompanionFromMenuBar(std::function<void()> completion = {});
  void startNewTask();
  void startNewTaskFromMenuBarMenu();

  // Shows the gate (or opens the home window), then asks the system for trust.
  void requestAccessibilityPermission();

  // The status item's press began and ended; its menu opened and closed.
  void prepareMenuBarInteraction();
  void finishMenuBarInteraction();

  // Asks for confirmation, once at a time, then hides the mascot; nothing while it is hidden or its
  // visibility is being saved.
  void requestMascotHide();
  // Makes the mascot visible again; nothing while it is visible or being saved.
  void showMascot();
  void handleMascotInteraction(MascotOverlayInteraction interaction);
  void handleGlobalShortcutTrigger();

  bool isPresentingMascotHideConfirmation() const { return isPresentingMascotHideConfirmation_; }

  // The mascot's visibility as the main context last learnt it (the status item and its menu show it).
  struct MascotVisibilityShown {
    bool visible = true;
    bool saving = false;
    friend bool operator==(const MascotVisibilityShown&, const MascotVisibilityShown&) = default;
  };
  const MascotVisibilityShown& mascotVisibility() const { return mascotVisibility_; }
  bool hasMascotVisibility() const { return dependencies_.mascotVisibility != nullptr; }
  // Called on the main context after each change of what is shown.
  void setMascotVisibilityObserver(std::function<void()> observer) { mascotVisibilityObserver_ = std::move(observer); }

 private:
  // Reads and publishes both permissions; true when Accessibility is granted. Otherwise records `action`
  // and shows the gate.
  bool passAccessibilityGate(AccessibilityGatedAction action);
  void presentAccessibilityGate(AccessibilityGatedAction action);
  void reportPermissionChanges();
  void endMascotHideConfirmation() { isPresentingMascotHideConfirmation_ = false; }
  void showMascotVisibility(MascotVisibilityShown shown);

  static boost::asio::awaitable<void> followMascotVisibility(
      std::weak_ptr<AppModelUserActions> weak, std::shared_ptr<MascotVisibilityPreferenceModel> visibility,
      boost::asio::any_io_executor mainExecutor);

  static boost::asio::awaitable<void> runMascotHide(std::weak_ptr<AppModelUserActions> weak,
                                                    std::shared_ptr<MascotVisibilityPreferenceModel> visibility,
                                                    std::shared_ptr<WayfernSettingsPresentationModel> presentation,
                                                    std::optional<MascotAppearanceService> appearance,
                                                    boost::asio::any_io_executor mainExecutor);
  static boost::asio::awaitable<bool> askOnMainContext(std::weak_ptr<AppModelUserActions> weak,
                                                       std::optional<std::string> mascotImageName,
                                                       WayfernLanguage language);
  static boost::asio::awaitable<void> runMascotShow(std::shared_ptr<MascotVisibilityPreferenceModel> visibility);

  Dependencies dependencies_;
  CompanionMascotToggle toggle_;
  std::function<void()> homeOpen_;
  SystemPermissionSnapshot reportedSnapshot_;
  std::uint64_t permissionObserver_ = 0;
  bool isPresentingMascotHideConfirmation_ = false;
  MascotVisibilityShown mascotVisibility_;
  std::function<void()> mascotVisibilityObserver_;
};

}  // namespace wayfern
