#pragma once
// The synthetic focus lease controller over a display of the test's own, running on an executor of
// its own thread, handed to input executors as blocking leases.
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <memory>
#include <string>
#include <thread>

#include "app/computer_use/focus_control/blocking_focus_leases.hpp"
#include "app/computer_use/focus_control/synthetic_focus_lease_controller.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"
#include "platform/desktop/x11/x11_session_input.hpp"

namespace wayfern {

class DesktopSessionFocusLeases {
 public:
  // `desktop` must outlive it; the error says why the display's input cannot be watched.
  static std::expected<std::unique_ptr<DesktopSessionFocusLeases>, std::string> open(const std::string& displayName,
                                                                                    platform::X11Desktop& desktop) {
    auto input = platform::X11SessionInput::open(displayName, std::chrono::seconds(2));
    if (!input) return std::unexpected(input.error().describe());
    return std::unique_ptr<DesktopSessionFocusLeases>(new DesktopSessionFocusLeases(std::move(*input), desktop));
  }
  DesktopSessionFocusLeases(const DesktopSessionFocusLeases&) = delete;
  DesktopSessionFocusLeases& operator=(const DesktopSessionFocusLeases&) = delete;
  ~DesktopSessionFocusLeases() { work_.reset(); }

  const MacOSComputerBlockingFocusLeases& leases() const { return leases_; }

 private:
  DesktopSessionFocusLeases(std::unique_ptr<platform::X11SessionInput> input, platform::X11Desktop& desktop)
      : input_(std::move(input)),
        controller_({io_.get_executor(), clock_, blocking_, desktop, desktop, *input_, *input_, &desktop}) {}

  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_ = boost::asio::make_work_guard(io_);
  foundation::SystemClock clock_;
  foundation::BlockingExecutor blocking_{2};
  std::unique_ptr<platform::X11SessionInput> input_;
  MacOSComputerSyntheticFocusLeaseController controller_;
  const MacOSComputerBlockingFocusLeases leases_{controller_, io_.get_executor()};
  std::jthread runner_{[this] { io_.run(); }};
};

}  // namespace wayfern
