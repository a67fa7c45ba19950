#pragma once
// Target window liveness: when a bound window can no longer be found in the window server's records,
// whether it really closed (so the companion may move on to a successor) or is merely hard to read.
// A window the owner's accessibility tree definitely no longer lists, or whose owner has ended (its tree
// can then no longer be read), is closed at once; otherwise a
// closure proof gets a short settlement period to arrive, and a second accessibility reading decides.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <expected>
#include <memory>
#include <optional>

#include "app/computer_use/request_model/computer_target_window_liveness_failure.hpp"
#include "app/windows/accessibility_source/elements/ax_window_element_locator.hpp"
#include "foundation/concurrency/actor.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {

// true: alive; false: closed; nothing: no answer (the question was cancelled while waiting).
using ComputerTargetWindowLivenessOutcome = std::optional<std::expected<bool, ComputerTargetWindowLivenessFailure>>;

class ComputerTargetWindowLivenessExecuting {
 public:
  virtual ~ComputerTargetWindowLivenessExecuting() = default;
  virtual boost::asio::awaitable<ComputerTargetWindowLivenessOutcome> execute(WindowIdentity identity) = 0;
};

// Whether an unexpired closure proof exists for exactly this window (the companion's proof store).
class ComputerTargetWindowClosureProofReading {
 public:
  virtual ~ComputerTargetWindowClosureProofReading() = default;
  virtual boost::asio::awaitable<bool> hasClosureProof(WindowIdentity identity) = 0;
};

// Present: the owner's tree has exactly one window element with that number; else why not
// (`targetElementMissing` too when the owner has ended).
class ComputerTargetWindowAccessibilityPresenceReading {
 public:
  virtual ~ComputerTargetWindowAccessibilityPresenceReading() = default;
  virtual boost::asio::awaitable<std::expected<void, AccessibilityObservationFailure>> readPresence(WindowIdentity identity) = 0;
};

inline constexpr double kTargetWindowPresenceMessagingTimeoutSeconds = 0.5;

class MacOSComputerTargetWindowAccessibilityPresenceReader final : public ComputerTargetWindowAccessibilityPresenceReading {
 public:
  // The locator's calls block: they run on `blocking`.
  MacOSComputerTargetWindowAccessibilityPresenceReader(AXWindowElementLocator locator, foundation::BlockingExecutor& blocking)
      : locator_(std::move(locator)), blocking_(blocking) {}
  boost::asio::awaitable<std::expected<void, AccessibilityObservationFailure>> readPresence(WindowIdentity identity) override;

 private:
  AXWindowElementLocator locator_;
  foundation::BlockingExecutor& blocking_;
};

// The composition's settlement and poll interval.
inline constexpr std::chrono::milliseconds kClosureProofSettlementDuration{750};
inline constexpr std::chrono::milliseconds kClosureProofPollInterval{25};

class MacOSComputerTargetWindowLivenessExecutor final : public foundation::Actor, public ComputerTargetWindowLivenessExecuting {
 public:
  MacOSComputerTargetWindowLivenessExecutor(const boost::asio::any_io_executor& executor, foundation::Clock& clock,
                                            ComputerTargetWindowClosureProofReading& closureProofReader,
                                            ComputerTargetWindowAccessibilityPresenceReading& accessibilityPresenceReader,
                                            foundation::Clock::Duration closureProofSettlementDuration = kClosureProofSettlementDuration,
                                            foundation::Clock::Duration closureProofPollInterval = kClosureProofPollInterval)
      : Actor(executor),
        clock_(clock),
        closureProofReader_(closureProofReader),
        accessibilityPresenceReader_(accessibilityPresenceReader),
        closureProofSettlementDuration_(closureProofSettlementDuration),
        closureProofPollInterval_(closureProofPollInterval) {}

  boost::asio::awaitable<ComputerTargetWindowLivenessOutcome> execute(WindowIdentity identity) override;

 private:
  foundation::Clock& clock_;
  ComputerTargetWindowClosureProofReading& closureProofReader_;
  ComputerTargetWindowAccessibilityPresenceReading& accessibilityPresenceReader_;
  foundation::Clock::Duration closureProofSettlementDuration_;
  foundation::Clock::Duration closureProofPollInterval_;
};

// What a failed final presence reading means for the question about `identity`: `targetElementMissing`
// for it is closed, every other failure a liveness failure.
std::expected<bool, ComputerTargetWindowLivenessFailure> livenessAfterPresenceFailure(
    WindowIdentity identity, const AccessibilityObservationFailure& failure);

}  // namespace wayfern
