#pragma once
// The menu-bar item: the application's status item with its menu, from launch to termination. The menu
// is built again each time it is about to open, and once more when its recent conversations arrive; the
// icon is decided again whenever the owner says its inputs changed, and when the menu opens. A desktop
// without a status area leaves the application without it; that is not reported. One exists at a time in
// the process: making a second while the first lives stops the process. GTK main context only.
#include <filesystem>
#include <functional>
#include <memory>

#include "app/shared_values/wayfern_language.hpp"
#include "app/conversation/history_list/home_view_model.hpp"
#include "app/home_settings/update/wayfern_update_model.hpp"
#include "app/shell/status_menu/menu_bar_status_item_controller.hpp"
#include "app/shell/status_menu/wayfern_menu_bar_menu.hpp"

namespace wayfern {

// What the menu's entries open; scenes own these actions.
struct WayfernMenuBarPresentationActions {
  std::function<void()> openHome;
  std::function<void()> openConversation;
  std::function<void()> openSettings;    // the general page
  std::function<void()> openExtensions = {};  // the skills and MCP page; none: the general page
  std::function<void()> openAccount = {};     // the account page; none: the general page
};

class WayfernMenuBarController {
 public:
  struct Sources {
    std::function<void()> newTask;
    std::function<void()> quit;
    std::function<AgentRuntimeLaunchState()> launchState;
    std::function<void()> startRuntimeIfIdle;  // the recent list's retry while the runtime is not ready
    // The recent conversations of the model the home window shares, loaded again when the menu opens.
    std::shared_ptr<HomeViewModel> recent;
    // Selects a recent thread in the conversation window's history.
    std::function<void(const ConversationHistorySummary&)> selectRecentThread;
    // The effective interface language: the menu lays out right to left for Arabic and Hebrew.
    std::function<WayfernLanguage()> interfaceLanguage = {};
    // The account as the home window's account model keeps it, and its sign-in and cancellation;
    // absent: the menu has no account section.
    struct Account {
      std::function<WayfernMenuBarMenuState::Account()> state = {};
      std::function<void()> signIn = {};
      std::function<void(const CorvaneSignInAttemptID&)> cancelSignIn = {};
    };
    Account account = {};
    // The status item's icon: what it is decided from (absent: no mascot presentation and no permission
    // snapshot), and who is told each decided observation (the mascot's conditional visibility, the
    // Accessibility state, the content) while the item is installed: where the launch hints follow the
    // icon. Without an item no hint shows, since both point the person at it.
    struct Icon {
      std::function<MenuBarStatusItemIconInputs()> inputs = {};
      std::function<void(const MenuBarStatusItemIconObservation&)> observed = {};
    };
    Icon icon = {};
    // The companion's capture of its target around a press on the item, and its toggle; absent while
    // there is no companion (a primary click then opens the menu).
    struct Companion {
      std::function<void()> prepareInteraction = {};
      std::function<void()> finishInteraction = {};
      std::function<void()> toggle = {};
    };
    Companion companion = {};
    // The application's updates: the entry of an offered update installs it; none: no update entry.
    std::shared_ptr<WayfernUpdateModel> updates = nullptr;
    // The mascot's visibility as its entry shows it, read when the menu is built and when the entry is
    // chosen, and its hide (asking first) and show; absent: the entry stays disabled.
    struct Mascot {
      std::function<WayfernMenuBarMenuState::Mascot()> visibility = {};
      std::function<void()> hide = {};
      std::function<void()> show = {};
    };
    Mascot mascot = {};
    // Reads both permissions again and publishes them; run each time the menu opens.
    std::function<void()> refreshPermissions = {};
    // The permissions as published, and their requests; absent: no permission section.
    struct Permissions {
      std::function<WayfernMenuBarMenuState::Permissions()> state = {};
      std::function<void()> requestAccessibility = {};
      std::function<void()> requestScreenCapture = {};
    };
    Permissions permissions = {};
    // Whether the extension settings failed (to load, or their last operation); absent: they never do.
    std::function<bool()> extensionSettingsFailed = {};
  };

  WayfernMenuBarController(WayfernMenuBarPresentationActions actions, Sources sources,
                           std::filesystem::path iconDirectory);
  ~WayfernMenuBarController();
  WayfernMenuBarController(const WayfernMenuBarController&) = delete;
  WayfernMenuBarController& operator=(const WayfernMenuBarController&) = delete;

  // Installs the status item; true when it is shown. From then until `stop` the icon's observations are
  // passed on.
  bool start(GDBusConnection* sessionBus);
  void stop();
  // Decides the icon again; the item's image changes only when the decided content does.
  void refreshStatusItemIcon();
  // Builds the menu again from the sources (an open menu shows the change).
  void refreshMenu();

 private:
  void aboutToShow();
  std::vector<platform::StatusNotifierMenuEntry> menu() const;

  WayfernMenuBarPresentationActions actions_;
  Sources sources_;
  std::unique_ptr<MenuBarStatusItemController> statusItem_;
  std::uint64_t recentObserver_ = 0;
  bool observingIcon_ = false;
  // A refresh of the recent conversations started by an opening is running (shared with its task).
  std::shared_ptr<bool> recentRefreshRunning_ = std::make_shared<bool>(false);
};

}  // namespace wayfern
