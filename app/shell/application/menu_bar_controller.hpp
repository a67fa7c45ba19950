#pragma once
// The menu-bar item: the application's status item with its menu, from launch to termination. The menu
// is built again each time it is about to open, and once more when its recent conversations arrive. A
// desktop without a status area leaves the application without it; that is not reported. GTK main
// context only.
#include <filesystem>
#include <functional>
#include <memory>

#include "app/conversation/window/history/conversation_history_list_model.hpp"
#include "app/shell/status_menu/wayfern_menu_bar_menu.hpp"
#include "platform/status_notifier/status_notifier_item.hpp"

namespace wayfern {

// What the menu's entries open; scenes own these actions.
struct WayfernMenuBarPresentationActions {
  std::function<void()> openHome;
  std::function<void()> openConversation;
  std::function<void()> openSettings;
};

class WayfernMenuBarController {
 public:
  static constexpr const char* kApplicationIcon = "WayfernMenuBarIcon";

  struct Sources {
    std::function<void()> newTask;
    std::function<void()> quit;
    std::function<AgentRuntimeLaunchState()> launchState;
    std::function<void()> startRuntimeIfIdle;  // the recent list's retry while the runtime is not ready
    // The recent conversations: the history's first page, loaded when the menu opens.
    std::shared_ptr<ConversationHistoryListModel> recent;
    // Selects a recent thread in the conversation window's history.
    std::function<void(const ConversationHistorySummary&)> selectRecentThread;
  };

  WayfernMenuBarController(WayfernMenuBarPresentationActions actions, Sources sources,
                           std::filesystem::path iconDirectory);

  // Installs the status item; true when it is shown.
  bool start(GDBusConnection* sessionBus);
  void stop();

 private:
  void aboutToShow();
  std::vector<platform::StatusNotifierMenuEntry> menu() const;

  WayfernMenuBarPresentationActions actions_;
  Sources sources_;
  std::unique_ptr<platform::StatusNotifierItem> statusItem_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace wayfern
