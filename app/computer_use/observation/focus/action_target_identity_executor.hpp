#pragma once
// MacOSComputerActionTargetIdentityExecutor: the window that stands for an application when a program
// call names the application rather than a window: its focused window, else the window of its focused
// element, else its main window, else the last window it lists; proving meanwhile, after every read,
// that the process is still the same instance. Read errors of the three window attributes only move on
// to the next; cancellation, lost trust, a changed process instance and a failed window-number call
// fail. Stateless; the reads block (2 s messaging time-out), so they run on the blocking pool.
#include <cstdint>
#include <expected>
#include <optional>
#include <stop_token>

#include <boost/asio/awaitable.hpp>

#include "app/computer_use/observation/shared/observation_process_identity.hpp"
#include "app/computer_use/request_model/computer_action_evidence.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "platform/accessibility/accessibility_client.hpp"

namespace wayfern {

using ComputerActionTargetIdentityResult = std::expected<std::optional<WindowIdentity>, ComputerActionFocusObservationFailure>;

class ComputerActionTargetIdentityExecuting {
 public:
  virtual ~ComputerActionTargetIdentityExecuting() = default;
  // No window when the application lists none it can stand for.
  virtual boost::asio::awaitable<ComputerActionTargetIdentityResult> execute(std::int32_t processID) = 0;
};

class MacOSComputerActionTargetIdentityExecutor final : public ComputerActionTargetIdentityExecuting {
 public:
  static constexpr double kMessagingTimeoutSeconds = 2.0;

  struct Parts {
    platform::AccessibilityClient& client;
    ObservationProcessIdentityReader readIdentity;
    foundation::BlockingExecutor& blocking;
  };

  explicit MacOSComputerActionTargetIdentityExecutor(Parts parts) : parts_(std::move(parts)) {}

  boost::asio::awaitable<ComputerActionTargetIdentityResult> execute(std::int32_t processID) override;

  // The reads themselves, on the calling thread; `cancellation` is looked at around each read.
  static ComputerActionTargetIdentityResult read(platform::AccessibilityClient& client,
                                                 const ObservationProcessIdentityReader& readIdentity,
                                                 std::int32_t processID, const std::stop_token& cancellation);

 private:
  Parts parts_;
};

}  // namespace wayfern
