#pragma once
// MacOSComputerKeyboardExecutor: carries out one keyboard request (keys, shortcuts, typed and pasted
// text) aimed at one window of another application, action by action; the first failing action ends
// the batch.
#include <expected>
#include <stop_token>

#include "app/computer_use/request_model/computer_keyboard_failure.hpp"
#include "app/computer_use/request_model/computer_keyboard_request.hpp"

namespace wayfern {

class MacOSComputerKeyboardExecutor {
 public:
  virtual ~MacOSComputerKeyboardExecutor() = default;
  // Blocks until the window server has taken the events: call it on the blocking executor.
  virtual std::expected<ComputerKeyboardResult, ComputerKeyboardFailure> execute(
      const ComputerKeyboardRequest& request, const std::stop_token& cancellation) const = 0;
};

}  // namespace wayfern
