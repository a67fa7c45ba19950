#pragma once
// The bridge's waits: each takes its bound on the monotonic clock when it starts, then asks its query,
// and sleeps 50 ms between two asks, until the query answers or the bound is reached. A query answers a
// value (the wait succeeded), nothing (not yet) or a failure (the wait ends with it at once); a cancelled
// sleep ends the wait with `cancelled`. None: the bound was reached.
#include <chrono>
#include <optional>

#include <boost/asio/awaitable.hpp>
#include <boost/system/system_error.hpp>

#include "app/companion/fullscreen_tiles/macos_fullscreen_tile_window_server.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {

inline constexpr std::chrono::milliseconds kFullscreenTilePollInterval{50};

template <class Value>
using FullscreenTilePass = FullscreenTileResult<std::optional<Value>>;

template <class Value, class Query>
boost::asio::awaitable<FullscreenTilePass<Value>> pollFullscreenTile(foundation::Clock& clock,
                                                                     foundation::Clock::Duration bound, Query query) {
  const auto deadline = clock.now() + bound;
  for (;;) {
    if (clock.now() >= deadline) co_return std::optional<Value>{};
    FullscreenTilePass<Value> pass = query();
    if (!pass || pass->has_value()) co_return pass;
    bool cancelled = false;
    try {
      co_await clock.sleepFor(kFullscreenTilePollInterval);
    } catch (const boost::system::system_error&) {
      cancelled = true;
    }
    if (cancelled) co_return std::unexpected(MacOSFullscreenTileBridgeFailure::cancelled());
  }
}

}  // namespace wayfern
