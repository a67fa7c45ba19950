#pragma once
// MacOSComputerSyntheticBackgroundFocusController: gives an application's window the keyboard focus for
// as long as a lease is held, and gives it back when the lease is released.
//
// MacOSComputerWindowActivationFocusController does so over the desktop's window activation. X11 has no
// focus for a window that stays in the background: the window is activated as a pager would activate
// it (the window manager raises it), and the release activates again the window that was active before
// the lease, if it is still there. Its calls run on the blocking executor; leases are guarded by a
// lock, so it is safe from any thread.
#include <cstdint>
#include <expected>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/text/case_name.hpp"
#include "foundation/text/uuid.hpp"
#include "platform/desktop/desktop_geometry.hpp"
#include "platform/desktop/window_activation.hpp"

namespace wayfern {

struct MacOSComputerSyntheticBackgroundFocusLease {
  foundation::Uuid id;
  std::int32_t processID = 0;
  std::uint32_t windowID = 0;
  friend bool operator==(const MacOSComputerSyntheticBackgroundFocusLease&,
                         const MacOSComputerSyntheticBackgroundFocusLease&) = default;
};

struct MacOSComputerSyntheticFocusFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case, activationFailed, restoreFailed, leaseUnknown);
  Case kind = Case::activationFailed;
  std::uint32_t windowID = 0;
  // The desktop's status of a refused activation.
  std::int32_t status = 0;
  // What went wrong, for the evidence's "cause".
  std::string describe() const;
  friend bool operator==(const MacOSComputerSyntheticFocusFailure&, const MacOSComputerSyntheticFocusFailure&) = default;
};

class MacOSComputerSyntheticBackgroundFocusController {
 public:
  virtual ~MacOSComputerSyntheticBackgroundFocusController() = default;
  // `raiseOnly` is the option computer use's preparations pass as false; `windowBounds` serve a
  // controller that aims events at the window (activation needs neither).
  virtual boost::asio::awaitable<std::expected<MacOSComputerSyntheticBackgroundFocusLease,
                                               MacOSComputerSyntheticFocusFailure>>
  acquireLease(std::int32_t processID, std::uint32_t windowID, platform::DesktopRect windowBounds, bool raiseOnly) = 0;
  virtual boost::asio::awaitable<std::expected<void, MacOSComputerSyntheticFocusFailure>> releaseLease(
      MacOSComputerSyntheticBackgroundFocusLease lease) = 0;
};

class MacOSComputerWindowActivationFocusController final : public MacOSComputerSyntheticBackgroundFocusController {
 public:
  // Both must outlive the controller.
  MacOSComputerWindowActivationFocusController(platform::WindowActivation& activation,
                                               foundation::BlockingExecutor& blocking)
      : activation_(activation), blocking_(blocking) {}

  boost::asio::awaitable<std::expected<MacOSComputerSyntheticBackgroundFocusLease, MacOSComputerSyntheticFocusFailure>>
  acquireLease(std::int32_t processID, std::uint32_t windowID, platform::DesktopRect windowBounds,
               bool raiseOnly) override;
  // Gives the focus back to the window active before, unless another lease still holds the focus.
  boost::asio::awaitable<std::expected<void, MacOSComputerSyntheticFocusFailure>> releaseLease(
      MacOSComputerSyntheticBackgroundFocusLease lease) override;

  std::size_t leaseCount() const;

 private:
  struct Held {
    MacOSComputerSyntheticBackgroundFocusLease lease;
    // The window active when the lease was taken; none when it was the leased window or none was.
    std::optional<std::uint32_t> previouslyActive;
  };
  std::expected<MacOSComputerSyntheticBackgroundFocusLease, MacOSComputerSyntheticFocusFailure> acquire(
      std::int32_t processID, std::uint32_t windowID);
  std::expected<void, MacOSComputerSyntheticFocusFailure> release(const MacOSComputerSyntheticBackgroundFocusLease& lease);

  platform::WindowActivation& activation_;
  foundation::BlockingExecutor& blocking_;
  mutable std::mutex mutex_;
  std::vector<Held> held_;
};

}  // namespace wayfern
