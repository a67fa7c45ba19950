#pragma once
// The application's status item: its icon, its menu and the presses on it, on the desktop's status
// notifier layer. A primary click toggles the companion; a secondary click opens the menu, which the
// desktop's host shows (so does a primary click while nothing toggles the companion). A press is
// prepared when it begins and finished when it ends, as the interaction policy decides. The host
// reports presses on the item itself, so the policy's window and bounds checks always find the press
// inside the item. Main context only.
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/shell/status_menu/menu_bar_status_item_policies.hpp"
#include "platform/status_notifier/status_notifier_item.hpp"

namespace wayfern {

class MenuBarStatusItemController {
 public:
  struct Configuration {
    std::filesystem::path iconDirectory;  // the package's icons, by name
    std::vector<platform::StatusNotifierMenuEntry> menu;
    std::function<void()> prepareInteraction;
    std::function<void()> finishInteraction;
    std::function<void()> toggleCompanion;  // absent: a primary click opens the menu
    std::function<void()> menuNeedsUpdate;  // the menu is about to open: setMenu may replace it
  };

  explicit MenuBarStatusItemController(Configuration configuration);

  // Shows the item; nothing when it is shown already. A failure leaves nothing on the bus, and
  // install may be tried again.
  std::expected<void, platform::StatusNotifierItemFailure> install(GDBusConnection* connection,
                                                                   int timeoutMilliseconds = 2'000);
  void uninstall();
  bool isInstalled() const;
  void setMenu(std::vector<platform::StatusNotifierMenuEntry> menu);
  void setRightToLeft(bool rightToLeft);
  // The icon of this content, or the application's when the package has no icon of that name (a
  // packaging fault); nothing changes when the content is the one shown. The application's icon is
  // its symbolic form when the package has one.
  void setIcon(const MenuBarStatusItemIconContent& content);

 private:
  void pointerDown(MenuBarStatusItemPointerEvent::Kind kind);
  void finishInteraction();
  bool packageHasIcon(const std::string& name) const;
  std::string iconNameInPackage(const MenuBarStatusItemIconContent& content) const;

  Configuration configuration_;
  bool interactionOpen_ = false;
  std::optional<MenuBarStatusItemIconContent> shownContent_;
  std::unique_ptr<platform::StatusNotifierItem> item_;
};

}  // namespace wayfern
