#pragma once
// MacOSComputerPointerExecutor: delivers the actions of one pointer request to its window. An action
// with an element target is aimed at the centre of that element as it is now; a scroll aimed at an
// element with the request's `elementScroll` scrolls by that element's extent.
#include <expected>
#include <optional>
#include <stop_token>

#include "app/computer_use/request_model/computer_pointer_request.hpp"
#include "app/computer_use/request_model/computer_pointer_routing_failure.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

// The accessibility action an element declares for being clicked: AXPick, else AXPress.
FOUNDATION_NAMED_ENUM(ComputerPointerElementActivation, pick, press)

class MacOSComputerPointerExecutor {
 public:
  virtual ~MacOSComputerPointerExecutor() = default;
  // Blocks until the window server has taken the events: call it on the blocking executor.
  virtual std::expected<void, ComputerPointerFailure> execute(const ComputerPointerRequest& request,
                                                              const std::stop_token& cancellation) const = 0;

  // The activation the element of `target` declares, found again in its window; nothing when it
  // declares neither, or when its press would open a menu in a window behind the person's. An executor that reads no accessibility answers nothing, which leaves every click
  // to the pointer. Blocks for the reads: call it on the blocking executor.
  virtual std::expected<std::optional<ComputerPointerElementActivation>, ComputerPointerRoutingFailure>
  elementActivation(const ComputerPointerElementTarget& target, const std::stop_token& cancellation) const {
    (void)target, (void)cancellation;
    return std::nullopt;
  }
};

}  // namespace wayfern
