#pragma once
// A tile bridge on the simulated tile server and a virtual clock, with the panel's exit notifications
// wired to the bridge as the presenter wires them, and a driver that runs one operation to its end.
#include <gtest/gtest.h>

#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/io_context.hpp>

#include <chrono>
#include <functional>
#include <future>
#include <memory>

#include "app/companion/fullscreen_tiles/macos_fullscreen_tile_bridge.hpp"
#include "app/companion/fullscreen_tiles/simulated_fullscreen_tile_server.hpp"
#include "foundation/concurrency/test_support.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/testing/future_of_awaitable.hpp"

namespace fullscreen_tile_bridge_tests {

using namespace std::chrono_literals;
using wayfern::CompanionFullscreenTileBridgePhase;
using Failure = wayfern::MacOSFullscreenTileBridgeFailure;

inline constexpr std::int32_t kOwnProcess = 4242;
inline constexpr std::uint32_t kTarget = 0x1200007;
inline constexpr std::uint64_t kParent = 55;
inline constexpr std::int64_t kPanelWindow = 0x3400001;
inline constexpr double kWidth = 430;

template <class Value>
struct Finished {
  wayfern::FullscreenTileResult<Value> result;
  foundation::Clock::Duration elapsed;
};

struct TileBridgeWorld {
  boost::asio::io_context io;
  foundation::test_support::PollGuard keepPolling = boost::asio::make_work_guard(io);
  foundation::VirtualClock clock;
  wayfern::SimulatedFullscreenTileServer server{kOwnProcess};
  std::unique_ptr<wayfern::SimulatedFullscreenTilePanel> panel = server.makePanel(kPanelWindow);
  wayfern::MacOSFullscreenTileBridge bridge{server, clock, {kOwnProcess, "corvane-talvo"}};

  TileBridgeWorld() {
    server.placeFullscreenWindow(kTarget, kParent);
    panel->onWillExitFullScreen = [this] { bridge.noteSystemExitBegan(); };
    panel->onDidExitFullScreen = [this] { bridge.noteDidExitFullScreen(); };
  }

  // Runs it in 5 ms steps of virtual time until it ends (at most 10 s); a step at `cancelAt` cancels it,
  // and `meanwhile` runs once the operation first waits.
  template <class Value>
  Finished<Value> finish(boost::asio::awaitable<wayfern::FullscreenTileResult<Value>> operation,
                         std::optional<foundation::Clock::Duration> cancelAt = std::nullopt,
                         const std::function<void()>& meanwhile = nullptr) {
    boost::asio::cancellation_signal cancel;
    const auto start = clock.now();
    auto future = foundation::testing::futureOfAwaitable(io.get_executor(), std::move(operation), cancel.slot());
    io.poll();
    if (meanwhile && future.wait_for(0s) != std::future_status::ready) meanwhile();
    while (future.wait_for(0s) != std::future_status::ready && clock.now() - start < 10s) {
      if (cancelAt && clock.now() - start >= *cancelAt) {
        cancel.emit(boost::asio::cancellation_type::terminal);
        cancelAt.reset();
        io.poll();
        continue;
      }
      clock.advance(5ms, [this] { io.poll(); });
    }
    if (future.wait_for(0s) != std::future_status::ready) {
      ADD_FAILURE() << "the operation did not end within 10 s";
      return {std::unexpected(Failure::cancelled()), clock.now() - start};
    }
    return {future.get(), clock.now() - start};
  }

  Finished<void> enter(double width = kWidth) { return finish(bridge.enter(*panel, kTarget, width)); }
  Finished<void> close() { return finish(bridge.close(*panel)); }
  Finished<bool> completeSystemExit() { return finish(bridge.completeSystemExit(*panel)); }

  wayfern::MacOSFullscreenTileActivation firstTile() const {
    return {kParent, 901, kOwnProcess};
  }
};

}  // namespace fullscreen_tile_bridge_tests
