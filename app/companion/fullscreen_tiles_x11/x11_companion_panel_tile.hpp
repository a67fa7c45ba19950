#pragma once
// X11CompanionPanelTile: the companion panel as the tile bridge drives it on X11, with the toolkit's
// tile methods emulated over the tile spaces of x11_fullscreen_tile_spaces.hpp: entering a tile puts the
// panel in its full-screen tile mode on the monitor's right strip at the screen-saver level, its tile
// frame is its frame as the X server has it, and leaving full screen posts the exit notifications.
// It may outlive the panel (the bridge can be waiting inside a tile operation when the presenter and
// its panel go): a destroyed panel then answers none of the tile methods and does nothing.
#include <cstdint>
#include <memory>
#include <string>

#include "app/companion/fullscreen_tiles/fullscreen_tile_panel.hpp"

namespace wayfern {

class MacOSCompanionPanel;
class X11FullscreenTileSpaces;

class X11CompanionPanelTile final : public FullscreenTilePanel {
 public:
  X11CompanionPanelTile(MacOSCompanionPanel& panel, X11FullscreenTileSpaces& spaces);
  ~X11CompanionPanelTile() override;
  X11CompanionPanelTile(const X11CompanionPanelTile&) = delete;
  X11CompanionPanelTile& operator=(const X11CompanionPanelTile&) = delete;

  std::int64_t windowNumber() const override;
  bool hasFullScreenStyle() const override { return fullScreenStyle_ && !panel_.expired(); }
  void setFrame(const AppKitGlobalRect& frame) override;
  void orderOut() override;
  void restoreDesktopConfiguration() override;
  bool answers(MacOSFullscreenTileSelector) const override { return !panel_.expired(); }
  bool enterFullScreenModeOnTileSpace(const std::string& tileName, bool takeOwnership) override;
  void tearDownFullScreenWithoutDestroyingSpace() override;
  AppKitGlobalRect fullScreenTileFrame() const override;

  // The system took its tile's window out of full screen.
  void leaveFullScreenForSystemExit();

 private:
  void leaveFullScreen();

  std::weak_ptr<MacOSCompanionPanel> panel_;
  X11FullscreenTileSpaces* spaces_;
  bool fullScreenStyle_ = false;
};

}  // namespace wayfern
