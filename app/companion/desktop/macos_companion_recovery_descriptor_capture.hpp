#pragma once
// The recovery descriptor of one window of another application, read from the running system: the
// owning application's bundle identifier, the digest of the window's accessibility title and its role
// and subrole, with how complete the reading was. A binding keeps it to find the window again after a
// relaunch. Every accessibility read waits at most the read deadline, so a hung target makes the
// facts unavailable instead of holding the caller.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <variant>

#include "app/companion/desktop/companion_running_application.hpp"
#include "app/companion/model/binding/thread_window_recovery_descriptor.hpp"
#include "app/windows/observation_model/accessibility_observation_failure.hpp"
#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/window_identity.hpp"

namespace platform {
class AccessibilityClient;
}

namespace foundation {
class BlockingExecutor;
}

namespace wayfern {

// `applicationMissing`, `bundleIdentifierMissing` and `descriptor` end a capture; `accessibility` and
// `accessibilityPermissionUnavailable` only come inside the `unavailable` evidence.
struct MacOSCompanionRecoveryDescriptorProviderFailure {
  OBSERVATION_CASE(applicationMissing, WindowIdentity identity;);
  OBSERVATION_CASE(bundleIdentifierMissing, WindowIdentity identity;);
  OBSERVATION_CASE(accessibility, AccessibilityObservationFailure failure;);
  struct descriptor {
    ThreadWindowRecoveryDescriptorFailure failure;
    friend bool operator==(const descriptor& a, const descriptor& b) {
      return a.failure.kind == b.failure.kind && a.failure.rejected == b.failure.rejected;
    }
  };
  OBSERVATION_CASE(accessibilityPermissionUnavailable, );
  OBSERVATION_CASES(MacOSCompanionRecoveryDescriptorProviderFailure, applicationMissing, bundleIdentifierMissing,
                    accessibility, descriptor, accessibilityPermissionUnavailable);
};

struct MacOSCompanionRecoveryEvidence {
  // The accessibility facts could not be read: the descriptor holds the bundle identifier alone.
  OBSERVATION_CASE(unavailable, MacOSCompanionRecoveryDescriptorProviderFailure failure;);
  // Every read succeeded and the window has a title: the descriptor carries its digest.
  OBSERVATION_CASE(complete, );
  // Every read succeeded but the window has no title, or an empty one: no digest.
  OBSERVATION_CASE(incomplete, );
  OBSERVATION_CASES(MacOSCompanionRecoveryEvidence, unavailable, complete, incomplete);
};

struct MacOSCompanionRecoveryDescriptorCapture {
  ThreadWindowRecoveryDescriptor descriptor;
  std::optional<std::string> applicationDisplayName;
  MacOSCompanionRecoveryEvidence evidence;
  friend bool operator==(const MacOSCompanionRecoveryDescriptorCapture&,
                         const MacOSCompanionRecoveryDescriptorCapture&) = default;
};

using MacOSCompanionRecoveryDescriptorCaptureResult =
    std::expected<MacOSCompanionRecoveryDescriptorCapture, MacOSCompanionRecoveryDescriptorProviderFailure>;

// Long enough for a busy application to answer, short enough that a companion opening beside a hung
// one binds by its application alone without a noticeable wait.
inline constexpr std::chrono::milliseconds kRecoveryDescriptorReadDeadline{500};

// The capture's steps on the calling thread, each accessibility call (locating the window, then
// "AXTitle", "AXRole", "AXSubrole") within `readDeadline` of its start. Blocking: never on the main
// context. Nothing is asked of the user and nothing is retried.
MacOSCompanionRecoveryDescriptorCaptureResult captureRecoveryDescriptor(
    WindowIdentity identity, platform::AccessibilityClient& client, CompanionRunningApplicationReading& applications,
    std::chrono::milliseconds readDeadline = kRecoveryDescriptorReadDeadline);

class CompanionRecoveryDescriptorCapturing {
 public:
  virtual ~CompanionRecoveryDescriptorCapturing() = default;
  virtual boost::asio::awaitable<MacOSCompanionRecoveryDescriptorCaptureResult> captureDescriptor(
      WindowIdentity identity) = 0;
};

// The capture on the blocking pool, so the awaiting context (the main one) keeps turning meanwhile.
class MacOSCompanionRecoveryDescriptorCapturer final : public CompanionRecoveryDescriptorCapturing {
 public:
  MacOSCompanionRecoveryDescriptorCapturer(platform::AccessibilityClient& client,
                                           CompanionRunningApplicationReading& applications,
                                           foundation::BlockingExecutor& blocking,
                                           std::chrono::milliseconds readDeadline = kRecoveryDescriptorReadDeadline)
      : client_(client), applications_(applications), blocking_(blocking), readDeadline_(readDeadline) {}

  boost::asio::awaitable<MacOSCompanionRecoveryDescriptorCaptureResult> captureDescriptor(
      WindowIdentity identity) override;

 private:
  platform::AccessibilityClient& client_;
  CompanionRunningApplicationReading& applications_;
  foundation::BlockingExecutor& blocking_;
  std::chrono::milliseconds readDeadline_;
};

}  // namespace wayfern
