#pragma once
// Posts a batch of scroll-wheel events, or of button and move events, straight to the process owning
// the target window, each stamped with that window and a point inside it, so it lands there without
// the pointer moving or the application being activated. The whole batch is checked and prepared
// before the first event goes out; each event then waits its delay in slices of at most 10 ms, so a
// cancelled caller stops within about 10 ms and learns whether any event of the batch was already posted.
//
// It holds no mutable state: one poster serves every caller at once. The framework's calls go to the
// window server, so callers run `post` on the blocking executor's side, never on a strand.
#include <chrono>
#include <expected>
#include <memory>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "app/computer_use/scroll_poster/window_addressed_event_framework.hpp"
#include "app/computer_use/request_model/computer_scroll_window_routing_failure.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {

class MacOSComputerWindowAddressedScrollPoster {
 public:
  static constexpr std::string_view kWindowLocationSetterName = "CGEventSetWindowLocation";
  static constexpr std::chrono::microseconds kDelaySlice{10'000};

  // `framework` is null when opening it failed.
  MacOSComputerWindowAddressedScrollPoster(foundation::Clock& clock, std::shared_ptr<WindowAddressedEventFramework> framework)
      : clock_(clock), framework_(std::move(framework)) {}

  // `eventBatchInvalid` before anything else; then, with nothing posted, `frameworkUnavailable` (no
  // framework, or a target window that ignores addressed events) or `windowLocationSetterUnavailable`;
  // `inputCancelled` when the awaiting coroutine is cancelled before an event goes out.
  boost::asio::awaitable<std::expected<void, ComputerScrollWindowRoutingFailure>> post(
      std::vector<MacOSComputerWindowAddressedEvent> batch) const;
  // The same for a batch of button and move events (a click, a press, a drag): cancelled between
  // events, it releases the buttons it pressed before it answers.
  boost::asio::awaitable<std::expected<void, ComputerScrollWindowRoutingFailure>> postButtons(
      std::vector<MacOSComputerWindowAddressedEvent> batch) const;
  // Whether the route's window takes addressed events at its point.
  bool takesEventsAt(const MacOSComputerWindowAddressedEventRoute& route) const;

  // Not empty, scroll-wheel events only, all for the first event's process and window.
  static bool isSingleWindowScrollBatch(const std::vector<MacOSComputerWindowAddressedEvent>& batch);
  // Not empty, no scroll-wheel event, all for the first event's process and window.
  static bool isSingleWindowButtonBatch(const std::vector<MacOSComputerWindowAddressedEvent>& batch);

 private:
  boost::asio::awaitable<std::expected<void, ComputerScrollWindowRoutingFailure>> deliver(
      std::vector<MacOSComputerWindowAddressedEvent> batch) const;
  // False when the coroutine was cancelled during the delay.
  boost::asio::awaitable<bool> waitDelay(std::chrono::microseconds delay) const;

  foundation::Clock& clock_;
  std::shared_ptr<WindowAddressedEventFramework> framework_;
};

}  // namespace wayfern
