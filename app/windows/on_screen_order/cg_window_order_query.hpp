#pragma once
// CGWindowOrderQuery: which windows are on screen now, front to back, as one snapshot stamped with
// window-server evidence. It keeps the last snapshot it made; a caller that accepts one up to a maximum
// age gets it again, evidence and all, while it is strictly younger than that age, without a call to
// the window server. Nothing is filtered: consumers apply their own rules (layer, alpha, owner, size).
//
// Each composition owns its own query, so retained snapshots are not shared between them. Every call
// runs on the main executor (a caller elsewhere is moved there); the list itself is read on a call lane
// of the blocking pool, since the window server's answer is a wait, and calls made meanwhile wait their
// turn on that lane.
#include <chrono>
#include <expected>
#include <memory>
#include <optional>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "app/windows/accessibility_source/accessibility_call_lane.hpp"
#include "app/windows/observation_sources/observation_source_interfaces.hpp"
#include "foundation/concurrency/actor.hpp"
#include "foundation/concurrency/clock.hpp"
#include "platform/desktop/window_list_queries.hpp"

namespace wayfern {

class CGWindowOrderQuery final : public OnScreenWindowOrderingSource, private foundation::Actor {
 public:
  // `reads` is the lane the list is read on (one of the blocking calls' lanes, accessibility_call_lane.hpp).
  CGWindowOrderQuery(boost::asio::any_io_executor mainExecutor, std::shared_ptr<AccessibilityCallLane> reads,
                     std::shared_ptr<platform::WindowListQueries> windowList, foundation::Clock& clock);

  // With `requiresFreshQuery` the list is always read again and `maximumAge` is not looked at; either
  // way a successful read becomes the retained snapshot. A failed read leaves it as it was.
  boost::asio::awaitable<std::expected<OnScreenWindowOrderSnapshot, OnScreenWindowOrderingFailure>>
  queryOnScreenOrder(std::chrono::nanoseconds maximumAge, bool requiresFreshQuery) override;

 private:
  struct RetainedSnapshot {
    // On the continuous clock, when the snapshot had been decoded.
    foundation::ContinuousClock::time_point capturedAt;
    OnScreenWindowOrderSnapshot value;
  };

  boost::asio::awaitable<std::expected<OnScreenWindowOrderSnapshot, OnScreenWindowOrderingFailure>> query(
      std::optional<std::chrono::nanoseconds> maximumAge);

  std::shared_ptr<AccessibilityCallLane> reads_;
  // Shared with the reads under way, which run to their end even when their caller is cancelled.
  std::shared_ptr<platform::WindowListQueries> windowList_;
  foundation::Clock& clock_;
  std::optional<RetainedSnapshot> retainedSnapshot_;  // main executor only
};

}  // namespace wayfern
