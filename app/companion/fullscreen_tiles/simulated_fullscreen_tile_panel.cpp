#include "app/companion/fullscreen_tiles/simulated_fullscreen_tile_panel.hpp"

#include "app/companion/fullscreen_tiles/simulated_fullscreen_tile_server.hpp"

namespace wayfern {

SimulatedFullscreenTilePanel::SimulatedFullscreenTilePanel(SimulatedFullscreenTileServer& server, std::int64_t windowNumber)
    : server_(&server), windowNumber_(windowNumber) {}

SimulatedFullscreenTilePanel::~SimulatedFullscreenTilePanel() { server_->forgetPanel(*this); }

void SimulatedFullscreenTilePanel::setFrame(const AppKitGlobalRect& frame) {
  calls_.push_back(SimulatedTilePanelCall::setFrame);
  frame_ = frame;
}

void SimulatedFullscreenTilePanel::orderOut() {
  calls_.push_back(SimulatedTilePanelCall::orderOut);
  orderedOut_ = true;
}

void SimulatedFullscreenTilePanel::restoreDesktopConfiguration() {
  calls_.push_back(SimulatedTilePanelCall::restoreDesktopConfiguration);
}

bool SimulatedFullscreenTilePanel::answers(MacOSFullscreenTileSelector selector) const {
  return !script.unanswered.contains(selector);
}

bool SimulatedFullscreenTilePanel::enterFullScreenModeOnTileSpace(const std::string& tileName, bool takeOwnership) {
  calls_.push_back(SimulatedTilePanelCall::enter);
  if (script.rejectsEntry) return false;
  const auto frame = server_->admitPanel(tileName, takeOwnership, *this);
  if (!frame) return false;
  frame_ = *frame;
  fullScreenStyle_ = true;
  orderedOut_ = false;
  return true;
}

void SimulatedFullscreenTilePanel::tearDownFullScreenWithoutDestroyingSpace() {
  calls_.push_back(SimulatedTilePanelCall::tearDown);
  if (!fullScreenStyle_) return;
  fullScreenStyle_ = false;
  postExit();
}

AppKitGlobalRect SimulatedFullscreenTilePanel::fullScreenTileFrame() const {
  if (script.tileFrames.empty()) return frame_;
  const AppKitGlobalRect next = script.tileFrames.front();
  script.tileFrames.pop_front();
  return next;
}

void SimulatedFullscreenTilePanel::leaveFullScreenForSystemExit() {
  if (!fullScreenStyle_) return;
  fullScreenStyle_ = script.keepsStyleOnSystemExit;
  postExit();
}

void SimulatedFullscreenTilePanel::postExit() {
  if (script.exitsSilently) return;
  if (onWillExitFullScreen) onWillExitFullScreen();
  if (onDidExitFullScreen) onDidExitFullScreen();
}

}  // namespace wayfern
