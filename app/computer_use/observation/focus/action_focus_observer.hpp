#pragma once
// MacOSComputerActionFocusObserver: a focus snapshot of one process (its focused window and the hash of
// its focused element) or of the frontmost application, taken before and after the program actions the
// action window observations compare. Stateless: the application element is made per call. The
// accessibility reads block (0.2 s messaging time-out each), so they run on the blocking pool.
#include <cstdint>
#include <expected>

#include <boost/asio/awaitable.hpp>

#include "app/computer_use/request_model/computer_action_evidence.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "platform/accessibility/accessibility_client.hpp"
#include "platform/desktop/workspace_events.hpp"

namespace wayfern {

using ComputerActionFocusResult = std::expected<ComputerActionFocusSnapshot, ComputerActionFocusObservationFailure>;

class ComputerActionFocusObserving {
 public:
  virtual ~ComputerActionFocusObserving() = default;
  virtual boost::asio::awaitable<ComputerActionFocusResult> snapshot(std::int32_t processID) = 0;
  // Of the frontmost application; `frontmostApplicationUnavailable` when there is none.
  virtual boost::asio::awaitable<ComputerActionFocusResult> systemSnapshot() = 0;
};

class MacOSComputerActionFocusObserver final : public ComputerActionFocusObserving {
 public:
  static constexpr double kMessagingTimeoutSeconds = 0.2;

  struct Parts {
    platform::AccessibilityClient& client;
    platform::WorkspaceEvents& workspace;
    foundation::BlockingExecutor& blocking;
  };

  explicit MacOSComputerActionFocusObserver(Parts parts) : parts_(parts) {}

  boost::asio::awaitable<ComputerActionFocusResult> snapshot(std::int32_t processID) override;
  boost::asio::awaitable<ComputerActionFocusResult> systemSnapshot() override;

  // The reads themselves, on the calling thread.
  static ComputerActionFocusResult read(platform::AccessibilityClient& client, std::int32_t processID);

 private:
  Parts parts_;
};

// The name of an accessibility error as the focus failures carry it ("noValue", "unknown", ...).
std::string actionFocusDiagnosticCode(platform::AccessibilityError error);

}  // namespace wayfern
