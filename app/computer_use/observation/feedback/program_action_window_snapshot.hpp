#pragma once
// MacOSComputerProgramActionWindowSnapshot: the window picture around a program action: the window
// inventory of the target process, its focus and the frontmost application's focus, read at once. A
// capture never fails; a failed part stays inside its result.
#include <cstdint>
#include <functional>
#include <memory>

#include <boost/asio/awaitable.hpp>

#include "app/computer_use/observation/focus/action_focus_observer.hpp"
#include "app/computer_use/observation/inventory/action_window_inventory_executor.hpp"
#include "app/computer_use/observation/shared/observation_process_identity.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {

// What the observations are built on: a new inventory executor and focus observer for each use.
struct MacOSComputerActionWindowObservationParts {
  std::function<std::unique_ptr<ComputerActionWindowInventoryExecuting>()> makeInventory;
  std::function<std::unique_ptr<ComputerActionFocusObserving>()> makeFocusObserver;
  foundation::Clock& clock;
  ObservationProcessIdentityReader readIdentity;
};

struct MacOSComputerProgramActionWindowSnapshot {
  foundation::ContinuousClock::time_point capturedAt;
  ComputerActionWindowInventoryResult inventory;
  ComputerActionFocusResult focus;
  ComputerActionFocusResult systemFocus;

  static boost::asio::awaitable<MacOSComputerProgramActionWindowSnapshot> capture(
      const MacOSComputerActionWindowObservationParts& parts, std::int32_t processID);
};

}  // namespace wayfern
