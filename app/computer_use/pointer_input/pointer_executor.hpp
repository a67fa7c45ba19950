#pragma once
// MacOSComputerPointerExecutor: delivers the actions of one pointer request to its window. An action
// with an element target is aimed at the centre of that element as it is now.
#include <expected>
#include <stop_token>

#include "app/computer_use/request_model/computer_pointer_request.hpp"
#include "app/computer_use/request_model/computer_pointer_routing_failure.hpp"

namespace wayfern {

class MacOSComputerPointerExecutor {
 public:
  virtual ~MacOSComputerPointerExecutor() = default;
  // Blocks until the window server has taken the events: call it on the blocking executor.
  virtual std::expected<void, ComputerPointerFailure> execute(const ComputerPointerRequest& request,
                                                              const std::stop_token& cancellation) const = 0;
};

}  // namespace wayfern
