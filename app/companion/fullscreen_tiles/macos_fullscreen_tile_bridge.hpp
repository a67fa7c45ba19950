#pragma once
// MacOSFullscreenTileBridge: shows the companion panel as a tile beside a full-screen target. It asks the
// window server for a tile space under the target's full-screen space, makes the panel enter full screen
// on it, narrows the panel to the requested width at the tile's right edge, and tears the tile down on
// our request (`close`) or after the system took the target out of full screen (`completeSystemExit`).
// Each step is followed by a wait that polls every 50 ms up to a fixed bound until the server or the
// toolkit shows its result. The bounds are taken on the monotonic clock, so a step of the wall clock
// neither stretches a wait nor ends it early.
//
// One bridge per presenter, on the main thread; an operation suspends only in its waits, and while it
// does the presenter may report the panel's exit notifications (`noteSystemExitBegan`,
// `noteDidExitFullScreen`). A failure leaves the state the failing step had reached: a failed `enter`
// from the tile's creation on leaves `entering` (the presenter then calls `close`), a failed `close`
// leaves `closing`. A cancelled task ends the operation with `cancelled`.
#include <cstdint>
#include <expected>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "app/companion/fullscreen_tiles/fullscreen_tile_panel.hpp"
#include "app/companion/fullscreen_tiles/fullscreen_tile_spaces.hpp"
#include "app/companion/fullscreen_tiles/macos_fullscreen_tile_bridge_failure.hpp"
#include "app/companion/fullscreen_tiles/macos_fullscreen_tile_bridge_state.hpp"
#include "app/companion/fullscreen_tiles/macos_fullscreen_tile_window_server.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {

// Who the bridge is to the window server.
struct FullscreenTileOwnIdentity {
  std::int32_t processID = 0;
  std::string processName;
  // This process's ID and its program's name.
  static FullscreenTileOwnIdentity ofThisProcess();
};

class MacOSFullscreenTileBridge {
 public:
  MacOSFullscreenTileBridge(FullscreenTileSpaces& spaces, foundation::Clock& clock, FullscreenTileOwnIdentity identity);

  // Only while inactive. On success the state is `active` and the panel a tile of `requestedWidth` points
  // at the tile's right edge; or, when the system took the target out of full screen while the panel
  // entered, `systemExitPending` at once, whatever the tile had reached.
  boost::asio::awaitable<FullscreenTileResult<>> enter(FullscreenTilePanel& panel, std::uint32_t targetWindow,
                                                       double requestedWidth);
  // Leaves and destroys the tile; nothing while inactive; `activeTileMissing` while already closing.
  boost::asio::awaitable<FullscreenTileResult<>> close(FullscreenTilePanel& panel);
  // Only in `systemExitPending`. True when the target's full-screen space outlived the tile.
  boost::asio::awaitable<FullscreenTileResult<bool>> completeSystemExit(FullscreenTilePanel& panel);
  FullscreenTileResult<AppKitGlobalRect> tileFrame(const FullscreenTilePanel& panel) const;

  const MacOSFullscreenTileBridgeState& state() const { return state_; }
  bool appKitDidExitFullscreenObserved() const { return appKitDidExitFullscreenObserved_; }

  // The presenter's transitions: an exit request was admitted or the will-exit notification arrived
  // (active becomes systemExitPending), and the did-exit notification arrived (active becomes
  // systemExitPending; it is noted while active, pending or closing). While entering, either is kept for
  // the end of `enter`; other states ignore them.
  void noteSystemExitBegan();
  void noteDidExitFullScreen();

  // The bridged operations kept until the tile's destruction was seen.
  std::size_t retainedOperationCount() const { return server_.retainedOperationCount(); }

 private:
  class Waits;
  // The panel's exit notifications that came while `enter` waited.
  struct ExitWhileEntering {
    bool began = false;
    bool didExit = false;
  };
  FullscreenTileResult<> leftWhileEntering(const MacOSFullscreenTileActivation& activation);

  MacOSFullscreenTileBridgeState state_ = MacOSFullscreenTileBridgeState::inactive();
  bool appKitDidExitFullscreenObserved_ = false;
  ExitWhileEntering exitWhileEntering_;
  MacOSFullscreenTileWindowServer server_;  // holds the bridged object and the retained operations
  foundation::Clock* clock_;
  FullscreenTileOwnIdentity identity_;
};

}  // namespace wayfern
