#include "app/computer_use/observation/liveness/target_window_liveness.hpp"

#include <boost/system/system_error.hpp>

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace wayfern {
namespace {

using LivenessFailure = ComputerTargetWindowLivenessFailure;

bool missingItself(WindowIdentity identity, const AccessibilityObservationFailure& failure) {
  const auto* missing = std::get_if<AccessibilityObservationFailure::targetElementMissing>(&failure.value);
  return missing != nullptr && missing->identity == identity;
}

// Whether the process is gone, or has ended and waits only to be reaped. Its tree then lists nothing,
// though reading it fails as for an application that keeps none.
bool processHasEnded(std::int32_t processID) {
  const int descriptor = static_cast<int>(::syscall(SYS_pidfd_open, processID, 0));
  if (descriptor < 0) return errno == ESRCH;
  pollfd ended{descriptor, POLLIN, 0};
  const bool hasEnded = ::poll(&ended, 1, 0) > 0;
  ::close(descriptor);
  return hasEnded;
}

}  // namespace

std::expected<bool, ComputerTargetWindowLivenessFailure> livenessAfterPresenceFailure(
    WindowIdentity identity, const AccessibilityObservationFailure& failure) {
  using Observation = AccessibilityObservationFailure;
  if (missingItself(identity, failure)) return false;
  LivenessFailure result{.kind = LivenessFailure::Case::closureAccessibilityQueryUnavailable, .identity = identity};
  if (const auto* multiple = std::get_if<Observation::multipleTargetElements>(&failure.value)) {
    result.kind = LivenessFailure::Case::closureAccessibilityAmbiguous;
    result.count = multiple->count;
  } else if (std::holds_alternative<Observation::windowEnumerationIncomplete>(failure.value)) {
    result.kind = LivenessFailure::Case::closureAccessibilityEnumerationIncomplete;
  } else if (std::holds_alternative<Observation::permissionDenied>(failure.value)) {
    result.kind = LivenessFailure::Case::closureAccessibilityPermissionDenied;
  }
  return std::unexpected(result);
}

boost::asio::awaitable<std::expected<void, AccessibilityObservationFailure>>
MacOSComputerTargetWindowAccessibilityPresenceReader::readPresence(WindowIdentity identity) {
  auto locating = blocking_.run([locator = locator_, identity]() -> std::expected<void, AccessibilityObservationFailure> {
    // Only the element's existence counts; it is let go at once.
    const auto element = locator.locateWindowElement(identity, kTargetWindowPresenceMessagingTimeoutSeconds);
    if (!element && !missingItself(identity, element.error()) && processHasEnded(identity.processID)) {
      return std::unexpected(AccessibilityObservationFailure::targetElementMissing{identity});
    }
    if (!element) return std::unexpected(element.error());
    return {};
  });
  co_return co_await std::move(locating);
}

boost::asio::awaitable<ComputerTargetWindowLivenessOutcome> MacOSComputerTargetWindowLivenessExecutor::execute(WindowIdentity identity) {
  return onStrand([this, identity]() -> boost::asio::awaitable<ComputerTargetWindowLivenessOutcome> {
    const auto first = co_await accessibilityPresenceReader_.readPresence(identity);
    if (!first && missingItself(identity, first.error())) co_return ComputerTargetWindowLivenessOutcome(false);
    const auto deadline = clock_.now() + closureProofSettlementDuration_;
    for (;;) {
      if (co_await closureProofReader_.hasClosureProof(identity)) co_return ComputerTargetWindowLivenessOutcome(false);
      const auto remaining = deadline - clock_.now();
      if (remaining <= foundation::Clock::Duration::zero()) break;
      try {
        co_await clock_.sleepFor(std::min(remaining, closureProofPollInterval_));
      } catch (const boost::system::system_error&) {
        co_return std::nullopt;
      }
    }
    const auto last = co_await accessibilityPresenceReader_.readPresence(identity);
    if (last) co_return ComputerTargetWindowLivenessOutcome(true);
    co_return ComputerTargetWindowLivenessOutcome(livenessAfterPresenceFailure(identity, last.error()));
  });
}

}  // namespace wayfern
