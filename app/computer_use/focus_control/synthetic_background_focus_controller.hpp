#pragma once
// MacOSComputerSyntheticBackgroundFocusController: the right to deliver input to one window of an
// application in the background, as a lease. At most one lease per process at a time; inside a
// computer program (`currentProgramID`) a lease stays with the program until it ends, and the program's
// later actions on the same window reuse it.
//
// MacOSComputerSyntheticFocusLeaseController (synthetic_focus_lease_controller.hpp) gives synthetic
// focus under a focus-steal guard. MacOSComputerWindowActivationFocusController, below, serves the
// accessibility preparations, which need the application really active: the window is activated as a
// pager would activate it, and the release activates again the window that was active before the
// lease, if it is still there. Its calls run on the blocking executor; its leases are guarded by a
// lock, so it is safe from any thread; it keeps no program leases.
#include <cstdint>
#include <expected>
#include <mutex>
#include <optional>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "app/computer_use/input/background/system_focus_steal_preventer.hpp"
#include "app/computer_use/request_model/computer_scroll_window_routing_failure.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/text/uuid.hpp"
#include "platform/desktop/desktop_geometry.hpp"
#include "platform/desktop/window_activation.hpp"

namespace wayfern {

struct MacOSComputerSyntheticBackgroundFocusLease {
  foundation::Uuid id;
  std::int32_t processID = 0;
  std::uint32_t windowID = 0;
  std::optional<MacOSComputerSystemFocusStealPreventionLease> focusStealPreventionLease;
  friend bool operator==(const MacOSComputerSyntheticBackgroundFocusLease&,
                         const MacOSComputerSyntheticBackgroundFocusLease&) = default;
};

class MacOSComputerSyntheticBackgroundFocusController {
 public:
  using Lease = MacOSComputerSyntheticBackgroundFocusLease;
  using Failure = ComputerScrollWindowRoutingFailure;

  virtual ~MacOSComputerSyntheticBackgroundFocusController() = default;
  // `windowFrame` in global top-left coordinates; `includeFocusClick` adds a click outside every
  // display that gives the window the key focus.
  virtual boost::asio::awaitable<std::expected<Lease, Failure>> leaseForProcess(std::int32_t processID,
                                                                                std::uint32_t windowID,
                                                                                bool includeFocusClick,
                                                                                platform::DesktopRect windowFrame) = 0;
  // Before each delivery under the lease.
  virtual boost::asio::awaitable<std::expected<void, Failure>> validateLease(Lease lease) = 0;
  // Inside the program that holds the lease this keeps it for the program.
  virtual boost::asio::awaitable<std::expected<void, Failure>> releaseLease(Lease lease) = 0;
  // Gives back every lease of the program; the failures come back as warnings.
  virtual boost::asio::awaitable<std::vector<Failure>> endProgram(foundation::Uuid programID) = 0;

  // The accessibility preparations' call: a lease without the focus click (`raiseOnly` is theirs and
  // changes nothing here).
  boost::asio::awaitable<std::expected<Lease, Failure>> acquireLease(std::int32_t processID, std::uint32_t windowID,
                                                                     platform::DesktopRect windowBounds, bool raiseOnly) {
    (void)raiseOnly;
    return leaseForProcess(processID, windowID, false, windowBounds);
  }
};

class MacOSComputerWindowActivationFocusController final : public MacOSComputerSyntheticBackgroundFocusController {
 public:
  // Both must outlive the controller.
  MacOSComputerWindowActivationFocusController(platform::WindowActivation& activation,
                                               foundation::BlockingExecutor& blocking)
      : activation_(activation), blocking_(blocking) {}

  // A refused activation fails `syntheticFocusEventCreationFailed` with the desktop's status.
  boost::asio::awaitable<std::expected<Lease, Failure>> leaseForProcess(std::int32_t processID, std::uint32_t windowID,
                                                                        bool includeFocusClick,
                                                                        platform::DesktopRect windowFrame) override;
  boost::asio::awaitable<std::expected<void, Failure>> validateLease(Lease lease) override;
  // Gives the focus back to the window active before, unless another lease still holds the focus.
  boost::asio::awaitable<std::expected<void, Failure>> releaseLease(Lease lease) override;
  boost::asio::awaitable<std::vector<Failure>> endProgram(foundation::Uuid programID) override;

  std::size_t leaseCount() const;

 private:
  struct Held {
    Lease lease;
    // The window active when the lease was taken; none when it was the leased window or none was.
    std::optional<std::uint32_t> previouslyActive;
  };
  std::expected<Lease, Failure> acquire(std::int32_t processID, std::uint32_t windowID);
  std::expected<void, Failure> release(const Lease& lease);

  platform::WindowActivation& activation_;
  foundation::BlockingExecutor& blocking_;
  mutable std::mutex mutex_;
  std::vector<Held> held_;
};

}  // namespace wayfern
