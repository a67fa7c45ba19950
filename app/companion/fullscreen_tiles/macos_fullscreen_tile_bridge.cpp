#include "app/companion/fullscreen_tiles/macos_fullscreen_tile_bridge.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <utility>

#include <boost/asio/this_coro.hpp>

#include "app/companion/fullscreen_tiles/fullscreen_tile_polling.hpp"

namespace wayfern {
namespace {

using Failure = MacOSFullscreenTileBridgeFailure;
using std::chrono::milliseconds;

constexpr milliseconds kTileEnteredBound{2000};
constexpr milliseconds kOwnerRemovedBound{2000};
constexpr milliseconds kTileDestroyedBound{2000};
constexpr milliseconds kParentGoneBound{500};
constexpr milliseconds kToolkitExitBound{2000};
constexpr milliseconds kTileFrameSettledBound{750};
constexpr double kFrameTolerance = 1;

template <class List, class Item>
bool contains(const List& list, const Item& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

bool isTileSized(const AppKitGlobalRect& frame) { return frame.rawValue.width > 1 && frame.rawValue.height > 1; }

bool isUnchanged(const AppKitGlobalRect& sample, const AppKitGlobalRect& previous) {
  const GeometryRect& a = sample.rawValue;
  const GeometryRect& b = previous.rawValue;
  return std::abs(a.x - b.x) <= kFrameTolerance && std::abs(a.y - b.y) <= kFrameTolerance &&
         std::abs(a.width - b.width) <= kFrameTolerance && std::abs(a.height - b.height) <= kFrameTolerance;
}

// Which of the two operations waits for the tile's destruction.
enum class Teardown { close, systemExit };

}  // namespace

// The six waits, over one tile.
class MacOSFullscreenTileBridge::Waits {
 public:
  Waits(MacOSFullscreenTileBridge& bridge, std::int32_t connection, MacOSFullscreenTileActivation tile)
      : bridge_(bridge), connection_(connection), tile_(tile) {}

  boost::asio::awaitable<FullscreenTileResult<AppKitGlobalRect>> tileEntered(const FullscreenTilePanel& panel) {
    auto entered = co_await pollFullscreenTile<AppKitGlobalRect>(*bridge_.clock_, kTileEnteredBound,
                                                                 [&]() -> FullscreenTilePass<AppKitGlobalRect> {
      auto frame = MacOSFullscreenTileWindowServer::tileFrame(panel);
      if (!frame) return std::unexpected(frame.error());
      auto tiles = listedTiles();
      // Asking for the tiles is one way the system's exit shows: nothing is left to wait for, and `enter`
      // looks at the exit itself.
      if (bridge_.exitWhileEntering_.began) return *frame;
      if (!tiles) return std::unexpected(tiles.error());
      if (!*tiles) return std::unexpected(Failure::tileSpaceQueryFailed(tile_.parentSpaceID));
      if (isTileSized(*frame) && contains(**tiles, tile_.tileSpaceID)) return *frame;
      return std::nullopt;
    });
    if (!entered) co_return std::unexpected(entered.error());
    if (!*entered) co_return std::unexpected(Failure::enterPostconditionTimedOut(tile_.tileSpaceID));
    co_return **entered;
  }

  boost::asio::awaitable<FullscreenTileResult<>> ownerRemoved() {
    auto removed = co_await pollFullscreenTile<bool>(*bridge_.clock_, kOwnerRemovedBound, [&]() -> FullscreenTilePass<bool> {
      auto owners = bridge_.server_.ownersOf(connection_, tile_.tileSpaceID);
      if (!owners) return std::unexpected(owners.error());
      if (contains(*owners, tile_.ownerProcessID)) return std::nullopt;
      return true;
    });
    if (!removed) co_return std::unexpected(removed.error());
    if (!*removed) {
      co_return std::unexpected(Failure::ownerRemovalPostconditionTimedOut(tile_.tileSpaceID, tile_.ownerProcessID));
    }
    co_return FullscreenTileResult<>{};
  }

  boost::asio::awaitable<FullscreenTileResult<>> tileDestroyed(Teardown teardown) {
    auto destroyed = co_await pollFullscreenTile<bool>(*bridge_.clock_, kTileDestroyedBound, [&]() -> FullscreenTilePass<bool> {
      auto tiles = listedTiles();
      if (!tiles) return std::unexpected(tiles.error());
      if (!*tiles && teardown == Teardown::close) return std::unexpected(Failure::tileSpaceQueryFailed(tile_.parentSpaceID));
      if (*tiles && contains(**tiles, tile_.tileSpaceID)) return std::nullopt;
      return true;
    });
    if (!destroyed) co_return std::unexpected(destroyed.error());
    if (!*destroyed) {
      co_return std::unexpected(teardown == Teardown::close ? Failure::destructionPostconditionTimedOut(tile_.tileSpaceID)
                                                            : Failure::systemExitPostconditionTimedOut(tile_.tileSpaceID));
    }
    bridge_.server_.releaseRetainedOperations();
    co_return FullscreenTileResult<>{};
  }

  // True while the parent's tile spaces still answer when the bound is reached.
  boost::asio::awaitable<FullscreenTileResult<bool>> parentRetained() {
    auto gone = co_await pollFullscreenTile<bool>(*bridge_.clock_, kParentGoneBound, [&]() -> FullscreenTilePass<bool> {
      auto tiles = listedTiles();
      if (!tiles) return std::unexpected(tiles.error());
      if (*tiles) return std::nullopt;
      return true;
    });
    if (!gone) co_return std::unexpected(gone.error());
    co_return !gone->has_value();
  }

  boost::asio::awaitable<FullscreenTileResult<>> toolkitExited(const FullscreenTilePanel& panel) {
    auto exited = co_await pollFullscreenTile<bool>(*bridge_.clock_, kToolkitExitBound, [&]() -> FullscreenTilePass<bool> {
      if (bridge_.appKitDidExitFullscreenObserved_ && !panel.hasFullScreenStyle()) return true;
      return std::nullopt;
    });
    if (!exited) co_return std::unexpected(exited.error());
    if (!*exited) {
      co_return std::unexpected(Failure::appKitExitPostconditionTimedOut(
          tile_.tileSpaceID, bridge_.appKitDidExitFullscreenObserved_, panel.hasFullScreenStyle()));
    }
    co_return FullscreenTileResult<>{};
  }

  // The panel keeps the tile's right edge; the frame must then stay put over two passes.
  boost::asio::awaitable<FullscreenTileResult<>> applyWidth(FullscreenTilePanel& panel, const AppKitGlobalRect& tileFrame,
                                                            double width) {
    const GeometryRect& frame = tileFrame.rawValue;
    if (std::abs(frame.width - width) <= kFrameTolerance) co_return FullscreenTileResult<>{};
    panel.setFrame(AppKitGlobalRect{{frame.maxX() - width, frame.minY(), width, frame.height}});
    std::optional<AppKitGlobalRect> previous;
    bool changed = true;
    auto settled = co_await pollFullscreenTile<bool>(*bridge_.clock_, kTileFrameSettledBound, [&]() -> FullscreenTilePass<bool> {
      if (bridge_.exitWhileEntering_.began) return true;
      auto sample = MacOSFullscreenTileWindowServer::tileFrame(panel);
      if (!sample) return std::unexpected(sample.error());
      if (previous && !isTileSized(*sample)) return std::unexpected(Failure::activeTileMissing());
      const bool unchanged = previous && isUnchanged(*sample, *previous);
      if (unchanged && !changed) return true;
      changed = !unchanged;
      previous = *sample;
      return std::nullopt;
    });
    if (!settled) co_return std::unexpected(settled.error());
    co_return FullscreenTileResult<>{};
  }

 private:
  FullscreenTileResult<std::optional<std::vector<std::uint64_t>>> listedTiles() {
    return bridge_.server_.tileSpacesOf(connection_, tile_.parentSpaceID);
  }

  MacOSFullscreenTileBridge& bridge_;
  std::int32_t connection_;
  MacOSFullscreenTileActivation tile_;
};

FullscreenTileOwnIdentity FullscreenTileOwnIdentity::ofThisProcess() {
  return {std::int32_t(getpid()), program_invocation_short_name};
}

MacOSFullscreenTileBridge::MacOSFullscreenTileBridge(FullscreenTileSpaces& spaces, foundation::Clock& clock,
                                                     FullscreenTileOwnIdentity identity)
    : server_(spaces), clock_(&clock), identity_(std::move(identity)) {}

boost::asio::awaitable<FullscreenTileResult<>> MacOSFullscreenTileBridge::enter(FullscreenTilePanel& panel,
                                                                                std::uint32_t targetWindow,
                                                                                double requestedWidth) {
  co_await boost::asio::this_coro::throw_if_cancelled(false);
  if (state_.phase() != CompanionFullscreenTileBridgePhase::inactive) {
    co_return std::unexpected(Failure::entryRequestedWhileTileActive());
  }
  if (panel.windowNumber() < 1) co_return std::unexpected(Failure::invalidPanelWindowID(panel.windowNumber()));
  if (targetWindow == 0) co_return std::unexpected(Failure::invalidTargetWindowID(targetWindow));
  if (!std::isfinite(requestedWidth) || !(requestedWidth > 1)) {
    co_return std::unexpected(Failure::invalidRequestedWidth(requestedWidth));
  }
  appKitDidExitFullscreenObserved_ = false;
  exitWhileEntering_ = {};
  const auto connection = server_.mainConnection();
  if (!connection) co_return std::unexpected(connection.error());
  const auto parent = server_.parentSpaceOf(*connection, targetWindow);
  if (!parent) co_return std::unexpected(parent.error());
  const FullscreenTileCreationOptions options{.tileLimitedClipping = true,
                                              .appName = identity_.processName,
                                              .disablesExitGesture = false,
                                              .fromSpace = "",
                                              .fullScreenWindowNumber = panel.windowNumber()};
  const auto tile = server_.createTile(*connection, *parent, options);
  if (!tile) co_return std::unexpected(tile.error());
  const MacOSFullscreenTileActivation activation{*parent, *tile, identity_.processID};
  state_ = MacOSFullscreenTileBridgeState::entering(activation);

  if (auto entered = server_.enterTile(*connection, panel, *tile); !entered) co_return std::unexpected(entered.error());
  Waits waits(*this, *connection, activation);
  const auto frame = co_await waits.tileEntered(panel);
  if (exitWhileEntering_.began) co_return leftWhileEntering(activation);
  if (!frame) co_return std::unexpected(frame.error());
  const auto applied = co_await waits.applyWidth(panel, *frame, requestedWidth);
  if (exitWhileEntering_.began) co_return leftWhileEntering(activation);
  if (!applied) co_return std::unexpected(applied.error());
  state_ = MacOSFullscreenTileBridgeState::active(activation);
  co_return FullscreenTileResult<>{};
}

// The system took the target out of full screen before the tile was ready: entered, and its exit pending
// with what the panel's notifications told of it, as if they had come once the tile was active.
FullscreenTileResult<> MacOSFullscreenTileBridge::leftWhileEntering(const MacOSFullscreenTileActivation& activation) {
  state_ = MacOSFullscreenTileBridgeState::systemExitPending(activation);
  appKitDidExitFullscreenObserved_ = exitWhileEntering_.didExit;
  exitWhileEntering_ = {};
  return {};
}

boost::asio::awaitable<FullscreenTileResult<>> MacOSFullscreenTileBridge::close(FullscreenTilePanel& panel) {
  co_await boost::asio::this_coro::throw_if_cancelled(false);
  if (state_.phase() == CompanionFullscreenTileBridgePhase::inactive) co_return FullscreenTileResult<>{};
  if (state_.phase() == CompanionFullscreenTileBridgePhase::closing) co_return std::unexpected(Failure::activeTileMissing());
  const MacOSFullscreenTileActivation tile = *state_.activation();
  state_ = MacOSFullscreenTileBridgeState::closing(tile);

  const auto connection = server_.mainConnection();
  if (!connection) co_return std::unexpected(connection.error());
  if (panel.hasFullScreenStyle()) {
    if (auto left = MacOSFullscreenTileWindowServer::leaveFullScreen(panel); !left) co_return std::unexpected(left.error());
  }
  panel.orderOut();
  Waits waits(*this, *connection, tile);
  const FullscreenTileBridgedOperation removeOwner{MacOSFullscreenTileOperation::removeOwner, tile.tileSpaceID,
                                                   tile.ownerProcessID};
  if (auto submitted = server_.submit(removeOwner); !submitted) co_return std::unexpected(submitted.error());
  if (auto removed = co_await waits.ownerRemoved(); !removed) co_return std::unexpected(removed.error());
  const FullscreenTileBridgedOperation destroy{MacOSFullscreenTileOperation::destroy, tile.tileSpaceID, 0};
  if (auto submitted = server_.submit(destroy); !submitted) co_return std::unexpected(submitted.error());
  if (auto destroyed = co_await waits.tileDestroyed(Teardown::close); !destroyed) co_return std::unexpected(destroyed.error());
  panel.restoreDesktopConfiguration();
  state_ = MacOSFullscreenTileBridgeState::inactive();
  co_return FullscreenTileResult<>{};
}

boost::asio::awaitable<FullscreenTileResult<bool>> MacOSFullscreenTileBridge::completeSystemExit(FullscreenTilePanel& panel) {
  co_await boost::asio::this_coro::throw_if_cancelled(false);
  if (state_.phase() != CompanionFullscreenTileBridgePhase::systemExitPending) {
    co_return std::unexpected(Failure::activeTileMissing());
  }
  const MacOSFullscreenTileActivation tile = *state_.activation();
  const auto connection = server_.mainConnection();
  if (!connection) co_return std::unexpected(connection.error());
  Waits waits(*this, *connection, tile);
  if (auto destroyed = co_await waits.tileDestroyed(Teardown::systemExit); !destroyed) {
    co_return std::unexpected(destroyed.error());
  }
  const auto parentRetained = co_await waits.parentRetained();
  if (!parentRetained) co_return std::unexpected(parentRetained.error());

  state_ = MacOSFullscreenTileBridgeState::closing(tile);
  if (panel.hasFullScreenStyle()) {
    if (auto left = MacOSFullscreenTileWindowServer::leaveFullScreen(panel); !left) co_return std::unexpected(left.error());
  }
  if (auto exited = co_await waits.toolkitExited(panel); !exited) co_return std::unexpected(exited.error());
  panel.restoreDesktopConfiguration();
  state_ = MacOSFullscreenTileBridgeState::inactive();
  co_return *parentRetained;
}

FullscreenTileResult<AppKitGlobalRect> MacOSFullscreenTileBridge::tileFrame(const FullscreenTilePanel& panel) const {
  return MacOSFullscreenTileWindowServer::tileFrame(panel);
}

void MacOSFullscreenTileBridge::noteSystemExitBegan() {
  if (state_.phase() == CompanionFullscreenTileBridgePhase::active) {
    state_ = MacOSFullscreenTileBridgeState::systemExitPending(*state_.activation());
  } else if (state_.phase() == CompanionFullscreenTileBridgePhase::entering) {
    exitWhileEntering_.began = true;
  }
}

void MacOSFullscreenTileBridge::noteDidExitFullScreen() {
  switch (state_.phase()) {
    case CompanionFullscreenTileBridgePhase::active:
    case CompanionFullscreenTileBridgePhase::systemExitPending:
      state_ = MacOSFullscreenTileBridgeState::systemExitPending(*state_.activation());
      appKitDidExitFullscreenObserved_ = true;
      break;
    case CompanionFullscreenTileBridgePhase::closing:
      appKitDidExitFullscreenObserved_ = true;
      break;
    case CompanionFullscreenTileBridgePhase::entering:
      exitWhileEntering_ = {.began = true, .didExit = true};
      break;
    case CompanionFullscreenTileBridgePhase::inactive:
      break;
  }
}

}  // namespace wayfern
