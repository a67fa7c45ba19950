#include "app/companion/fullscreen_tiles_x11/x11_companion_panel_tile.hpp"

#include "app/companion/fullscreen_tiles_x11/x11_fullscreen_tile_spaces.hpp"
#include "app/companion/panels/companion_panel/macos_companion_panel.hpp"

namespace wayfern {

X11CompanionPanelTile::X11CompanionPanelTile(MacOSCompanionPanel& panel, X11FullscreenTileSpaces& spaces)
    : panel_(&panel), spaces_(&spaces) {}

X11CompanionPanelTile::~X11CompanionPanelTile() { spaces_->forget(*this); }

std::int64_t X11CompanionPanelTile::windowNumber() const { return panel_->window().windowID(); }

void X11CompanionPanelTile::setFrame(const AppKitGlobalRect& frame) { panel_->setFrame(frame); }

void X11CompanionPanelTile::orderOut() { panel_->orderOut(); }

void X11CompanionPanelTile::restoreDesktopConfiguration() {
  panel_->restoreDesktopAttachmentMode();
  // The presenter stacks it at its desktop level when it shows it again.
  panel_->window().setLevel(OwnedPanelLevel::floating);
}

bool X11CompanionPanelTile::enterFullScreenModeOnTileSpace(const std::string& tileName, bool takeOwnership) {
  if (panel_->window().isClosed()) return false;
  const auto current = panel_->window().read().frame;
  if (!current) return false;
  const auto strip = spaces_->admit(tileName, takeOwnership, *this, *current);
  if (!strip) return false;
  panel_->enterFullscreenTileMode();
  panel_->window().setLevel(OwnedPanelLevel::screenSaver);
  panel_->setFrame(*strip);
  panel_->orderFront();
  fullScreenStyle_ = panel_->window().read().isVisible;
  return fullScreenStyle_;
}

void X11CompanionPanelTile::tearDownFullScreenWithoutDestroyingSpace() { leaveFullScreen(); }

AppKitGlobalRect X11CompanionPanelTile::fullScreenTileFrame() const {
  if (panel_->window().isClosed()) return {};
  return panel_->window().read().frame.value_or(AppKitGlobalRect{});
}

void X11CompanionPanelTile::leaveFullScreenForSystemExit() { leaveFullScreen(); }

void X11CompanionPanelTile::leaveFullScreen() {
  if (!fullScreenStyle_) return;
  fullScreenStyle_ = false;
  if (onWillExitFullScreen) onWillExitFullScreen();
  if (onDidExitFullScreen) onDidExitFullScreen();
}

}  // namespace wayfern
