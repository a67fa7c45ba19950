#include "app/shell/status_menu/menu_bar_status_item_controller.hpp"

#include <system_error>

namespace wayfern {

namespace {

// The item as the host reports presses on it: no window of ours, every press inside.
constexpr MenuBarStatusItemButton kStatusNotifierButton{
    .window = std::nullopt, .x = 0, .y = 0, .width = 1, .height = 1};

}  // namespace

MenuBarStatusItemController::MenuBarStatusItemController(Configuration configuration)
    : configuration_(std::move(configuration)) {
  const MenuBarStatusItemIconContent application{MenuBarStatusItemIconContent::Application{}};
  shownContent_ = application;
  platform::StatusNotifierItem::Configuration item{
      .id = "corvane-talvo",
      .title = "Corvane Talvo",
      .iconName = iconNameInPackage(application),
      .iconThemePath = configuration_.iconDirectory.string(),
      .menu = std::move(configuration_.menu),
      .activate = {},
      .aboutToShow =
          [this] {
            // The host opened the menu on a press it did not report.
            if (!interactionOpen_) pointerDown(MenuBarStatusItemPointerEvent::Kind::rightMouseDown);
            if (configuration_.menuNeedsUpdate) configuration_.menuNeedsUpdate();
          },
      .contextMenu = [this] { pointerDown(MenuBarStatusItemPointerEvent::Kind::rightMouseDown); },
      .menuClosed =
          [this] {
            if (interactionOpen_) finishInteraction();
          }};
  if (configuration_.toggleCompanion) {
    // The press and its release arrive as one click.
    item.activate = [this] {
      pointerDown(MenuBarStatusItemPointerEvent::Kind::leftMouseDown);
      configuration_.toggleCompanion();
      finishInteraction();
    };
  }
  item_ = std::make_unique<platform::StatusNotifierItem>(std::move(item));
}

void MenuBarStatusItemController::pointerDown(MenuBarStatusItemPointerEvent::Kind kind) {
  const MenuBarStatusItemPointerEvent event{.kind = kind, .window = std::nullopt, .x = 0, .y = 0};
  switch (MenuBarStatusItemInteractionPolicy::decide(event, kStatusNotifierButton)) {
    case MenuBarStatusItemInteraction::passThrough: return;
    case MenuBarStatusItemInteraction::prepareAndPassThrough:
    case MenuBarStatusItemInteraction::prepareShowMenuFinishAndConsume:
      // The host shows the menu; it finishes when the host closes it.
      interactionOpen_ = true;
      if (configuration_.prepareInteraction) configuration_.prepareInteraction();
      return;
  }
}

void MenuBarStatusItemController::finishInteraction() {
  interactionOpen_ = false;
  if (configuration_.finishInteraction) configuration_.finishInteraction();
}

std::expected<void, platform::StatusNotifierItemFailure> MenuBarStatusItemController::install(
    GDBusConnection* connection, int timeoutMilliseconds) {
  return item_->install(connection, timeoutMilliseconds);
}

void MenuBarStatusItemController::uninstall() {
  item_->remove();
  interactionOpen_ = false;
}

bool MenuBarStatusItemController::isInstalled() const { return item_->isInstalled(); }

void MenuBarStatusItemController::setMenu(std::vector<platform::StatusNotifierMenuEntry> menu) {
  item_->setMenu(std::move(menu));
}

void MenuBarStatusItemController::setRightToLeft(bool rightToLeft) { item_->setRightToLeft(rightToLeft); }

void MenuBarStatusItemController::setIcon(const MenuBarStatusItemIconContent& content) {
  if (shownContent_ == content) return;
  shownContent_ = content;
  item_->setIconName(iconNameInPackage(content));
}

bool MenuBarStatusItemController::packageHasIcon(const std::string& name) const {
  std::error_code error;
  for (const char* extension : {".svg", ".png"}) {
    if (std::filesystem::is_regular_file(configuration_.iconDirectory / (name + extension), error)) return true;
  }
  return false;
}

std::string MenuBarStatusItemController::iconNameInPackage(const MenuBarStatusItemIconContent& content) const {
  // The application's icon is a template: its symbolic form, which panels draw in their own foreground
  // colour, wherever the package has one. A mascot is drawn in its own colours.
  const std::string application = MenuBarStatusItemIconPolicy::kApplicationIconName;
  const std::string symbolic = application + "-symbolic";
  const std::string fallback = packageHasIcon(symbolic) ? symbolic : application;
  if (std::holds_alternative<MenuBarStatusItemIconContent::Application>(content.content)) return fallback;
  const std::string name = MenuBarStatusItemIconPolicy::iconName(content);
  return packageHasIcon(name) ? name : fallback;
}

}  // namespace wayfern
