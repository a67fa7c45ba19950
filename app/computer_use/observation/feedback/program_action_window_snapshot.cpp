#include "app/computer_use/observation/feedback/program_action_window_snapshot.hpp"

#include <tuple>

#include <boost/asio/experimental/awaitable_operators.hpp>

namespace wayfern {

boost::asio::awaitable<MacOSComputerProgramActionWindowSnapshot> MacOSComputerProgramActionWindowSnapshot::capture(
    const MacOSComputerActionWindowObservationParts& parts, std::int32_t processID) {
  using namespace boost::asio::experimental::awaitable_operators;
  const auto focusObserver = parts.makeFocusObserver();
  const auto inventory = parts.makeInventory();
  // The three reads at once, each on the blocking pool; made apart from the await (g++ 12 destroys the
  // temporaries of a co_await expression twice).
  auto reading = inventory->inventory(processID) && focusObserver->snapshot(processID) && focusObserver->systemSnapshot();
  auto [windows, focus, systemFocus] = co_await std::move(reading);
  co_return MacOSComputerProgramActionWindowSnapshot{parts.clock.continuousNow(), std::move(windows), std::move(focus),
                                                     std::move(systemFocus)};
}

}  // namespace wayfern
