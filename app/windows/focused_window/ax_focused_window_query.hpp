#pragma once
// AXFocusedWindowQuery: where every focused-window read of one source runs, one after another, for
// every process it is asked about, on a lane of its own (never on the main context).
#include <cstdint>
#include <expected>
#include <memory>

#include <boost/asio/awaitable.hpp>

#include "app/windows/accessibility_source/accessibility_call_lane.hpp"
#include "app/windows/focused_window/ax_focused_window_reader.hpp"

namespace wayfern {

class AXFocusedWindowQuery {
 public:
  // `client` outlives the query and the reads it has started.
  AXFocusedWindowQuery(platform::AccessibilityClient& client, std::shared_ptr<AccessibilityCallLane> lane)
      : client_(&client), reader_(client), lane_(std::move(lane)) {}

  // The application element of the process, then its focused window.
  boost::asio::awaitable<std::expected<FocusedWindowReading, FocusedWindowDiscoveryFailure>> read(
      std::int32_t processID) const;

 private:
  platform::AccessibilityClient* client_;
  AXFocusedWindowReader reader_;
  std::shared_ptr<AccessibilityCallLane> lane_;
};

}  // namespace wayfern
