#include "app/companion/fullscreen_tiles_x11/x11_companion_panel_tile.hpp"

#include "app/companion/fullscreen_tiles_x11/x11_fullscreen_tile_spaces.hpp"
#include "app/companion/panels/companion_panel/macos_companion_panel.hpp"

namespace wayfern {

X11CompanionPanelTile::X11CompanionPanelTile(MacOSCompanionPanel& panel, X11FullscreenTileSpaces& spaces)
    : panel_(panel.lifetime()), spaces_(&spaces) {}

X11CompanionPanelTile::~X11CompanionPanelTile() { spaces_->forget(*this); }

std::int64_t X11CompanionPanelTile::windowNumber() const {
  const auto panel = panel_.lock();
  return panel ? panel->window().windowID() : 0;
}

void X11CompanionPanelTile::setFrame(const AppKitGlobalRect& frame) {
  if (const auto panel = panel_.lock()) panel->setFrame(frame);
}

void X11CompanionPanelTile::orderOut() {
  if (const auto panel = panel_.lock()) panel->orderOut();
}

void X11CompanionPanelTile::restoreDesktopConfiguration() {
  const auto panel = panel_.lock();
  if (!panel) return;
  panel->restoreDesktopAttachmentMode();
  // The presenter stacks it at its desktop level when it shows it again.
  panel->window().setLevel(OwnedPanelLevel::floating);
}

bool X11CompanionPanelTile::enterFullScreenModeOnTileSpace(const std::string& tileName, bool takeOwnership) {
  const auto panel = panel_.lock();
  if (!panel || panel->window().isClosed()) return false;
  const auto current = panel->window().read().frame;
  if (!current) return false;
  const auto strip = spaces_->admit(tileName, takeOwnership, *this, *current);
  if (!strip) return false;
  panel->enterFullscreenTileMode();
  panel->window().setLevel(OwnedPanelLevel::screenSaver);
  panel->setFrame(*strip);
  panel->orderFront();
  fullScreenStyle_ = panel->window().read().isVisible;
  return fullScreenStyle_;
}

void X11CompanionPanelTile::tearDownFullScreenWithoutDestroyingSpace() { leaveFullScreen(); }

AppKitGlobalRect X11CompanionPanelTile::fullScreenTileFrame() const {
  const auto panel = panel_.lock();
  if (!panel || panel->window().isClosed()) return {};
  return panel->window().read().frame.value_or(AppKitGlobalRect{});
}

void X11CompanionPanelTile::leaveFullScreenForSystemExit() { leaveFullScreen(); }

void X11CompanionPanelTile::leaveFullScreen() {
  if (!fullScreenStyle_) return;
  fullScreenStyle_ = false;
  if (onWillExitFullScreen) onWillExitFullScreen();
  if (onDidExitFullScreen) onDidExitFullScreen();
}

}  // namespace wayfern
