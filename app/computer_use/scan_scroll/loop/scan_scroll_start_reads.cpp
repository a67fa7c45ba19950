#include "app/computer_use/scan_scroll/loop/scan_scroll_start_reads.hpp"

namespace wayfern {

boost::asio::awaitable<InspectResult<MacOSComputerRequestedPathRead>> MacOSComputerDesktopScanScrollStartReads::readPath(
    std::uint32_t windowID, ComputerAccessibilityElementID element, foundation::Clock::TimePoint deadline) {
  auto reading = blocking_.run([&paths = paths_, windowID, element = std::move(element), deadline] {
    return paths.read(windowID, {element}, deadline);
  });
  co_return co_await std::move(reading);
}

boost::asio::awaitable<std::expected<MacOSComputerRevealPageScroll, ComputerAccessibilityFailure>>
MacOSComputerDesktopScanScrollStartReads::pageScroll(MacOSComputerRevealObservation observation, std::int64_t attempts,
                                                     std::int64_t scrolls, std::uint32_t windowID,
                                                     foundation::Clock::TimePoint deadline) {
  auto scrolling = blocking_.run([&scroller = scroller_, observation = std::move(observation), attempts, scrolls, windowID, deadline] {
    return scroller.scroll(observation, attempts, scrolls, windowID, deadline);
  });
  co_return co_await std::move(scrolling);
}

}  // namespace wayfern
