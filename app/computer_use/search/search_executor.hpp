#pragma once
// MacOSComputerSearchExecutor: the search of one window's accessibility tree by text. It reads the
// window (or the subtree of a scope element), reports the elements that match, and, when nothing
// matched and the request allows scrolls, pages one scroll region in the request's direction,
// re-reading and re-matching the region after each page (150 ms after its dispatch), until a query
// matches, the region stops moving, its boundary is reached or the scroll budget is spent.
//
// An actor that keeps nothing between searches: the reads, scrolls and position reads block, so they
// run on the blocking executor while its strand stays free; the only wait of its own is the settle
// after each scroll, on the injected clock.
#include <chrono>
#include <optional>
#include <stop_token>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "app/computer_use/search/search_results.hpp"
#include "app/computer_use/search/search_scroll_target.hpp"
#include "foundation/concurrency/actor.hpp"
#include "foundation/concurrency/blocking_executor.hpp"

namespace wayfern {

// The two components behind a search's reads, position reads and scroll dispatches.
struct MacOSComputerSearchDeadlineOperations {
  MacOSComputerSearchTreeReader treeReader;
  MacOSComputerSearchScroller scroller;

  // The scope's scroll position along the direction's axis; nothing when it shows none.
  InspectResult<std::optional<MacOSComputerScrollPosition>> readScrollPosition(
      std::uint32_t windowID, const ComputerAccessibilityElementID& scope, ComputerSearchDirection direction,
      const MacOSComputerSearchEnvironment& environment) const;
};

// Whether the position lies at its end in the direction, within a thousandth of its range.
bool isAtSearchBoundary(const MacOSComputerScrollPosition& position, ComputerSearchDirection direction);

class MacOSComputerSearchExecutor : public foundation::Actor {
 public:
  static constexpr std::chrono::milliseconds kSettleWait{150};

  struct Parts {
    platform::AccessibilityClient& client;
    platform::WindowListQueries& windows;
    foundation::Clock& clock;
    foundation::BlockingExecutor& blocking;
  };

  // The parts outlive the executor.
  MacOSComputerSearchExecutor(const boost::asio::any_io_executor& executor, MacOSComputerSearchDeadlineOperations operations,
                              Parts parts);

  // The first read is bounded by `deadline` too; `cancellation` ends the search with `cancelled`.
  boost::asio::awaitable<InspectResult<ComputerSearchResult>> search(ComputerSearchRequest request,
                                                                     std::optional<foundation::Clock::TimePoint> deadline,
                                                                     std::stop_token cancellation = {});

 private:
  class Search;
  MacOSComputerSearchDeadlineOperations operations_;
  Parts parts_;
};

}  // namespace wayfern
