#pragma once
// MacOSComputerBlockingFocusLeases: a focus controller's leases for an executor that runs on a thread
// of the blocking executor: each call runs on the controller's executor and is waited for, at most
// `kCallDeadline` (every step of the controller is bounded by its own waits; this is the backstop).
// A call that outlives the deadline fails `inputCancelled` with nothing submitted.
//
// Task-local values do not reach a blocking thread: the computer program a call serves is given here.
#include <chrono>
#include <optional>

#include <boost/asio/any_io_executor.hpp>

#include "app/computer_use/focus_control/synthetic_background_focus_controller.hpp"

namespace wayfern {

class MacOSComputerBlockingFocusLeases {
 public:
  using Lease = MacOSComputerSyntheticBackgroundFocusLease;
  using Failure = ComputerScrollWindowRoutingFailure;
  static constexpr std::chrono::seconds kCallDeadline{30};

  // Both must outlive it.
  MacOSComputerBlockingFocusLeases(MacOSComputerSyntheticBackgroundFocusController& controller,
                                   boost::asio::any_io_executor executor)
      : controller_(controller), executor_(std::move(executor)) {}

  std::expected<Lease, Failure> lease(std::int32_t processID, std::uint32_t windowID, bool includeFocusClick,
                                      platform::DesktopRect windowFrame, std::optional<foundation::Uuid> programID) const;
  std::expected<void, Failure> validate(const Lease& lease) const;
  std::expected<void, Failure> release(const Lease& lease, std::optional<foundation::Uuid> programID) const;

 private:
  MacOSComputerSyntheticBackgroundFocusController& controller_;
  boost::asio::any_io_executor executor_;
};

}  // namespace wayfern
