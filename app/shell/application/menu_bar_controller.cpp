#include "app/shell/application/menu_bar_controller.hpp"

#include "app/shell/application/shell_text.hpp"

namespace wayfern {

WayfernMenuBarController::WayfernMenuBarController(WayfernMenuBarPresentationActions actions, std::function<void()> quit,
                                                   std::filesystem::path iconDirectory)
    : actions_(std::move(actions)) {
  const auto english = WayfernLanguage::english;
  // The mascot is not built: the item always shows the application's icon, and a primary click,
  // which would toggle the companion, shows the menu.
  statusItem_ = std::make_unique<platform::StatusNotifierItem>(platform::StatusNotifierItem::Configuration{
      .id = "corvane-talvo",
      .title = "Corvane Talvo",
      .iconName = kApplicationIcon,
      .iconThemePath = iconDirectory.string(),
      .menu = {{shellText("menu.window.showHome", english), [this] { actions_.openHome(); }},
               {shellText("menu.openConversation", english), [this] { actions_.openConversation(); }},
               {shellText("menu.settings", english), [this] { actions_.openSettings(); }},
               {"", {}},
               {shellText("menu.quit", english), std::move(quit)}},
      .activate = {}});
}

bool WayfernMenuBarController::start(GDBusConnection* sessionBus) {
  if (!sessionBus) return false;
  return statusItem_->install(sessionBus).has_value();
}

void WayfernMenuBarController::stop() { statusItem_->remove(); }

}  // namespace wayfern
