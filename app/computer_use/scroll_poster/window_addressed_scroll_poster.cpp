#include "app/computer_use/scroll_poster/window_addressed_scroll_poster.hpp"

#include <algorithm>

#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

#include "foundation/concurrency/cancellation.hpp"

namespace wayfern {

namespace {

bool isSingleWindowBatchOf(const std::vector<MacOSComputerWindowAddressedEvent>& batch, bool scrolls) {
  if (batch.empty()) return false;
  const auto& first = batch.front().route;
  return std::ranges::all_of(batch, [&](const MacOSComputerWindowAddressedEvent& addressed) {
    return (addressed.event.type == MacOSComputerPointerEventType::scrollWheel) == scrolls &&
           addressed.route.processID == first.processID && addressed.route.windowID == first.windowID;
  });
}

}  // namespace

bool MacOSComputerWindowAddressedScrollPoster::isSingleWindowScrollBatch(
    const std::vector<MacOSComputerWindowAddressedEvent>& batch) {
  return isSingleWindowBatchOf(batch, true);
}

bool MacOSComputerWindowAddressedScrollPoster::isSingleWindowButtonBatch(
    const std::vector<MacOSComputerWindowAddressedEvent>& batch) {
  return isSingleWindowBatchOf(batch, false);
}

bool MacOSComputerWindowAddressedScrollPoster::takesEventsAt(const MacOSComputerWindowAddressedEventRoute& route) const {
  return framework_ && framework_->lookUpSymbol(kWindowLocationSetterName) && framework_->deliversTo(route);
}

boost::asio::awaitable<bool> MacOSComputerWindowAddressedScrollPoster::waitDelay(std::chrono::microseconds delay) const {
  while (delay.count() > 0) {
    const auto slice = std::min(delay, kDelaySlice);
    try {
      co_await clock_.sleepFor(slice);
    } catch (const boost::system::system_error&) {
      co_return false;  // the sleep ended with the caller's cancellation
    }
    if (foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state)) co_return false;
    delay -= slice;
  }
  co_return true;
}

boost::asio::awaitable<std::expected<void, ComputerScrollWindowRoutingFailure>> MacOSComputerWindowAddressedScrollPoster::post(
    std::vector<MacOSComputerWindowAddressedEvent> batch) const {
  using Failure = ComputerScrollWindowRoutingFailure;
  if (!isSingleWindowScrollBatch(batch)) co_return std::unexpected(Failure::of(Failure::Case::eventBatchInvalid));
  co_return co_await deliver(std::move(batch));
}

boost::asio::awaitable<std::expected<void, ComputerScrollWindowRoutingFailure>> MacOSComputerWindowAddressedScrollPoster::postButtons(
    std::vector<MacOSComputerWindowAddressedEvent> batch) const {
  using Failure = ComputerScrollWindowRoutingFailure;
  if (!isSingleWindowButtonBatch(batch)) co_return std::unexpected(Failure::of(Failure::Case::eventBatchInvalid));
  co_return co_await deliver(std::move(batch));
}

boost::asio::awaitable<std::expected<void, ComputerScrollWindowRoutingFailure>> MacOSComputerWindowAddressedScrollPoster::deliver(
    std::vector<MacOSComputerWindowAddressedEvent> batch) const {
  using Failure = ComputerScrollWindowRoutingFailure;
  if (!framework_) co_return std::unexpected(Failure::of(Failure::Case::frameworkUnavailable));
  const auto setWindowLocation = framework_->lookUpSymbol(kWindowLocationSetterName);
  if (!setWindowLocation) co_return std::unexpected(Failure::of(Failure::Case::windowLocationSetterUnavailable));
  if (!framework_->deliversTo(batch.front().route)) co_return std::unexpected(Failure::of(Failure::Case::frameworkUnavailable));

  std::vector<WindowAddressedPreparedEvent> prepared;
  prepared.reserve(batch.size());
  for (const auto& addressed : batch) {
    WindowAddressedPreparedEvent event{.event = addressed.event, .windowLocation = {}, .timestampNanoseconds = 0};
    event.event.location = addressed.route.screenPoint;
    event.event.windowID = addressed.route.windowID;
    setWindowLocation(event, addressed.route.windowLocalPoint);
    prepared.push_back(std::move(event));
  }

  const auto postAt = [&](WindowAddressedPreparedEvent& event, std::int32_t processID) {
    event.timestampNanoseconds = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(clock_.now().time_since_epoch()).count());
    framework_->postToProcess(event, processID);
  };
  // The downs posted whose ups are not: a cancelled batch releases them, never leaving a button held.
  std::vector<WindowAddressedPreparedEvent> held;
  for (std::size_t index = 0; index < batch.size(); ++index) {
    const bool waited = co_await waitDelay(std::chrono::microseconds(batch[index].delayBeforeMicroseconds));
    if (!waited || foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state)) {
      for (auto& down : held) {
        down.event.type = *releaseTypeOf(down.event.type);
        postAt(down, batch[index].route.processID);
      }
      co_return std::unexpected(Failure::inputCancelledAfter(index > 0));
    }
    postAt(prepared[index], batch[index].route.processID);
    const auto type = prepared[index].event.type;
    if (releaseTypeOf(type)) {
      held.push_back(prepared[index]);
    } else {
      std::erase_if(held, [&](const WindowAddressedPreparedEvent& down) { return releaseTypeOf(down.event.type) == type; });
    }
  }
  co_return std::expected<void, Failure>{};
}

}  // namespace wayfern
