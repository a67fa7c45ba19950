#pragma once
// What positioning a scan at its start element reads and does: the requested path of the element in
// the window, and one page scroll of the region toward it. Each call runs where its reads block and
// resumes on the caller's executor.
#include <cstdint>
#include <expected>

#include <boost/asio/awaitable.hpp>

#include "app/computer_use/accessibility_read/requested_path_reader.hpp"
#include "app/computer_use/request_model/computer_accessibility_failure.hpp"
#include "app/computer_use/reveal_page_scroll/reveal_page_scroller.hpp"
#include "foundation/concurrency/blocking_executor.hpp"

namespace wayfern {

class MacOSComputerScanScrollStartReads {
 public:
  virtual ~MacOSComputerScanScrollStartReads() = default;
  virtual boost::asio::awaitable<InspectResult<MacOSComputerRequestedPathRead>> readPath(
      std::uint32_t windowID, ComputerAccessibilityElementID element, foundation::Clock::TimePoint deadline) = 0;
  virtual boost::asio::awaitable<std::expected<MacOSComputerRevealPageScroll, ComputerAccessibilityFailure>> pageScroll(
      MacOSComputerRevealObservation observation, std::int64_t attempts, std::int64_t scrolls, std::uint32_t windowID,
      foundation::Clock::TimePoint deadline) = 0;
};

// Over the requested path reader and the reveal page scroller, on the blocking executor.
class MacOSComputerDesktopScanScrollStartReads final : public MacOSComputerScanScrollStartReads {
 public:
  // All three outlive this.
  MacOSComputerDesktopScanScrollStartReads(const MacOSComputerRequestedPathReader& paths,
                                           const MacOSComputerObservedRevealPageScroller& scroller,
                                           foundation::BlockingExecutor& blocking)
      : paths_(paths), scroller_(scroller), blocking_(blocking) {}

  boost::asio::awaitable<InspectResult<MacOSComputerRequestedPathRead>> readPath(
      std::uint32_t windowID, ComputerAccessibilityElementID element, foundation::Clock::TimePoint deadline) override;
  boost::asio::awaitable<std::expected<MacOSComputerRevealPageScroll, ComputerAccessibilityFailure>> pageScroll(
      MacOSComputerRevealObservation observation, std::int64_t attempts, std::int64_t scrolls, std::uint32_t windowID,
      foundation::Clock::TimePoint deadline) override;

 private:
  const MacOSComputerRequestedPathReader& paths_;
  const MacOSComputerObservedRevealPageScroller& scroller_;
  foundation::BlockingExecutor& blocking_;
};

}  // namespace wayfern
