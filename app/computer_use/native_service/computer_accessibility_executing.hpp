#pragma once
// The accessibility executor as the native service sees it: one action of a batch on one window, its
// target already a direct element reference.
#include <cstdint>
#include <expected>

#include <boost/asio/awaitable.hpp>

#include "app/computer_use/accessibility_executor/accessibility_executor.hpp"

namespace wayfern {

class ComputerAccessibilityExecuting {
 public:
  virtual ~ComputerAccessibilityExecuting() = default;
  // `allowsActivationPreparation`: the window may be brought forward once for a menu-bar item and the
  // action repeated.
  virtual boost::asio::awaitable<std::expected<MacOSComputerAccessibilityExecution, ComputerAccessibilityFailure>> execute(
      ComputerAccessibilityAction action, std::int64_t actionIndex, std::int64_t actionsAccepted, std::uint32_t windowID,
      bool allowsActivationPreparation) = 0;
};

}  // namespace wayfern
