#pragma once
// SimulatedFullscreenTilePanel: a panel of the simulated tile server. It enters the server's tiles by
// name, takes the tile's frame, records what the bridge did to it, and can be scripted to not answer a
// toolkit method, to refuse entry, to report a sequence of tile frames, or to leave full screen silently.
#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/companion/fullscreen_tiles/fullscreen_tile_panel.hpp"

namespace wayfern {

class SimulatedFullscreenTileServer;

// What the bridge asked of the panel, in order.
FOUNDATION_NAMED_ENUM(SimulatedTilePanelCall, enter, tearDown, setFrame, orderOut, restoreDesktopConfiguration);

struct SimulatedTilePanelScript {
  std::set<MacOSFullscreenTileSelector> unanswered;
  bool rejectsEntry = false;
  // Read one at a time by the tile frame method, before it reports the panel's frame.
  mutable std::deque<AppKitGlobalRect> tileFrames;
  bool exitsSilently = false;           // leaving full screen posts no notifications
  bool keepsStyleOnSystemExit = false;  // the system's exit leaves the full-screen bit set
};

class SimulatedFullscreenTilePanel final : public FullscreenTilePanel {
 public:
  SimulatedFullscreenTilePanel(SimulatedFullscreenTileServer& server, std::int64_t windowNumber);
  ~SimulatedFullscreenTilePanel() override;

  SimulatedTilePanelScript script;
  const std::vector<SimulatedTilePanelCall>& calls() const { return calls_; }
  const AppKitGlobalRect& frame() const { return frame_; }
  bool isOrderedOut() const { return orderedOut_; }
  // The system takes it out of full screen.
  void leaveFullScreenForSystemExit();

  std::int64_t windowNumber() const override { return windowNumber_; }
  bool hasFullScreenStyle() const override { return fullScreenStyle_; }
  void setFrame(const AppKitGlobalRect& frame) override;
  void orderOut() override;
  void restoreDesktopConfiguration() override;
  bool answers(MacOSFullscreenTileSelector selector) const override;
  bool enterFullScreenModeOnTileSpace(const std::string& tileName, bool takeOwnership) override;
  void tearDownFullScreenWithoutDestroyingSpace() override;
  AppKitGlobalRect fullScreenTileFrame() const override;

 private:
  void postExit();

  SimulatedFullscreenTileServer* server_;
  std::int64_t windowNumber_;
  bool fullScreenStyle_ = false;
  bool orderedOut_ = false;
  AppKitGlobalRect frame_{{100, 100, 430, 700}};
  std::vector<SimulatedTilePanelCall> calls_;
};

}  // namespace wayfern
