#pragma once
// The background scroll route of pointer delivery: a batch of scroll-wheel events handed to the window
// they are addressed to, the pointer left where it is. The pointer executor blocks while it posts, so
// this blocks too; a stop request ends it between events.
#include <expected>
#include <stop_token>
#include <vector>

#include "app/computer_use/pointer_input/pointer_event_factory.hpp"
#include "app/computer_use/request_model/computer_scroll_window_routing_failure.hpp"

namespace wayfern {

class MacOSComputerBackgroundScrollPosting {
 public:
  virtual ~MacOSComputerBackgroundScrollPosting() = default;
  virtual std::expected<void, ComputerScrollWindowRoutingFailure> post(
      std::vector<MacOSComputerWindowAddressedEvent> batch, const std::stop_token& cancellation) const = 0;
};

}  // namespace wayfern
