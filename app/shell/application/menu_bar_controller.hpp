#pragma once
// The menu-bar item: the application's status item with its menu, from launch to termination. A
// desktop without a status area leaves the application without it; that is not reported. GTK main
// context only.
#include <filesystem>
#include <functional>
#include <memory>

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

  WayfernMenuBarController(WayfernMenuBarPresentationActions actions, std::function<void()> quit,
                           std::filesystem::path iconDirectory);

  // Installs the status item; true when it is shown.
  bool start(GDBusConnection* sessionBus);
  void stop();

 private:
  WayfernMenuBarPresentationActions actions_;
  std::unique_ptr<platform::StatusNotifierItem> statusItem_;
};

}  // namespace wayfern
