#include "app/windows/focused_window/ax_focused_window_query.hpp"

#include "platform/accessibility/accessibility_client.hpp"

namespace wayfern {

boost::asio::awaitable<std::expected<FocusedWindowReading, FocusedWindowDiscoveryFailure>> AXFocusedWindowQuery::read(
    std::int32_t processID) const {
  using Result = std::expected<FocusedWindowReading, FocusedWindowDiscoveryFailure>;
  // The frame keeps the lane: the query may go while a read is under way.
  const auto lane = lane_;
  auto reading = callOnLane<Result>(*lane, [client = client_, reader = reader_, processID] {
    return reader.readFocusedWindow(client->applicationElement(processID), processID);
  });
  co_return co_await std::move(reading);
}

}  // namespace wayfern
