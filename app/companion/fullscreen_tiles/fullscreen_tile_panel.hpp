#pragma once
// FullscreenTilePanel: what the full-screen tile bridge uses of the companion panel. Besides its window
// number, frame and ordering, the toolkit's tile methods, which a panel may not answer (`answers`); the
// bridge asks before it calls one. The platform posts the panel's full-screen exit notifications through
// the two callbacks, which the presenter installs. Main thread only.
#include <cstdint>
#include <functional>
#include <string>

#include "app/companion/fullscreen_tiles/macos_fullscreen_tile_bridge_failure.hpp"
#include "app/windows/observation_model/global_coordinates.hpp"

namespace wayfern {

class FullscreenTilePanel {
 public:
  virtual ~FullscreenTilePanel() = default;

  virtual std::int64_t windowNumber() const = 0;
  // The style's full-screen bit: the panel is in the toolkit's full-screen mode.
  virtual bool hasFullScreenStyle() const = 0;
  // Displayed at once, without animation.
  virtual void setFrame(const AppKitGlobalRect& frame) = 0;
  // The panel's own order-out, under its closing guard.
  virtual void orderOut() = 0;
  // Back to the desktop attachment's style, level and behaviour.
  virtual void restoreDesktopConfiguration() = 0;

  virtual bool answers(MacOSFullscreenTileSelector selector) const = 0;
  // True when the panel entered full screen on the tile space of that name.
  virtual bool enterFullScreenModeOnTileSpace(const std::string& tileName, bool takeOwnership) = 0;
  // Leaves full screen; the tile space stays.
  virtual void tearDownFullScreenWithoutDestroyingSpace() = 0;
  // Bottom-left global points.
  virtual AppKitGlobalRect fullScreenTileFrame() const = 0;

  std::function<void()> onWillExitFullScreen;
  std::function<void()> onDidExitFullScreen;
};

}  // namespace wayfern
