#pragma once
// MenuBarMascotHintController: the first time the mascot stands aside for its reclining pose while the
// user wants it visible, hangs the bubble below the panel's status icon, pointing at it, and records in
// the settings that it was shown, so that it never comes back for the same settings file. Until the
// icon is found on screen it looks again every 0.25 s; once shown the bubble follows the icon, the
// interface language and the icon's content every 0.25 s and stays until it is closed or the menu-bar
// controller removes it. Fed by the menu-bar controller at each icon observation. Main executor only;
// tasks hold the controller weakly and compare generations to drop stale work.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "app/companion/desktop/handoff_hint/hint_panel_presenting.hpp"
#include "app/conversation/launch_hints/menu_bar_mascot_hint_placement_policy.hpp"
#include "app/conversation/launch_hints/menu_bar_mascot_hint_view.hpp"
#include "app/home_settings/settings_handle/wayfern_settings_access.hpp"
#include "app/shell/status_menu/menu_bar_status_item_policies.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/concurrency/owned_task.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

class MenuBarMascotHintController : public std::enable_shared_from_this<MenuBarMascotHintController> {
 public:
  static constexpr std::chrono::milliseconds kPollInterval{250};

  struct Collaborators {
    // Whether the mascot coordinator can name its companion activation source now.
    std::function<bool()> hasActivationSource;
    WayfernSettingsAccess settings = WayfernSettingsAccess::unavailable({});
    // Where the status icon's button is now; none while unknown (a StatusNotifierItem never says).
    std::function<std::optional<MenuBarMascotHintAnchor>()> anchor;
    std::function<WayfernLanguage()> locale;
    std::function<bool()> isEligible;
    std::shared_ptr<HintPanelPresenting> presenter;
    std::function<ColorScheme()> colorScheme;
    std::filesystem::path figureDirectory;
    std::filesystem::path iconDirectory;
    // The "mascot_hint_closed" interaction of the panel's surface.
    std::function<void()> logClosed;
    std::function<GtkWidget*(const MenuBarMascotHintView&)> makeView;
  };

  static std::shared_ptr<MenuBarMascotHintController> make(boost::asio::any_io_executor mainExecutor,
                                                           foundation::Clock& clock, Collaborators collaborators);
  MenuBarMascotHintController(const MenuBarMascotHintController&) = delete;
  MenuBarMascotHintController& operator=(const MenuBarMascotHintController&) = delete;

  void updateIconContent(MenuBarStatusItemIconContent content);
  void dismiss(bool animated);
  // The menu-bar controller's own end of the hint: when it stops (no fade), and when the user toggles
  // the companion from the status icon while an attempt runs or the bubble shows (with a fade).
  void resolveAndDismiss(bool animated);

  bool resolved() const { return resolved_; }
  bool hasPresentationTask() const { return taskRunning_; }
  const foundation::Uuid& generation() const { return generation_; }

 private:
  struct Token {};

 public:
  MenuBarMascotHintController(Token, boost::asio::any_io_executor mainExecutor, foundation::Clock& clock,
                              Collaborators collaborators);

 private:
  using Weak = std::weak_ptr<MenuBarMascotHintController>;
  struct Applied {
    AppKitGlobalRect frame;
    double arrowX = 0;
    WayfernLanguage language = WayfernLanguage::english;
    MenuBarStatusItemIconContent iconContent{MenuBarStatusItemIconContent::Application{}};
    friend bool operator==(const Applied&, const Applied&) = default;
  };
  static boost::asio::awaitable<void> present(Weak weak, foundation::Uuid generation, foundation::Clock& clock);
  static boost::asio::awaitable<void> follow(Weak weak, foundation::Uuid generation, foundation::Clock& clock,
                                             Applied applied);
  // The task's controller while the task is still the current one; none otherwise.
  static std::shared_ptr<MenuBarMascotHintController> current(const Weak& weak, const foundation::Uuid& generation);
  void endTask(const foundation::Uuid& generation);
  void failAttempt(const foundation::Uuid& generation);
  GtkWidget* makeView(double arrowX, WayfernLanguage language);

  boost::asio::any_io_executor mainExecutor_;
  foundation::Clock& clock_;
  Collaborators given_;
  MenuBarMascotHintPlacementPolicy placementPolicy_;
  std::optional<foundation::OwnedTask<void>> presentationTask_;
  foundation::Uuid generation_ = foundation::Uuid::random();
  bool taskRunning_ = false;
  bool resolved_ = false;
  MenuBarStatusItemIconContent iconContent_{MenuBarStatusItemIconContent::Application{}};
};

}  // namespace wayfern
