#pragma once
// MacOSComputerCompatibilityAssertion: the screen-reader compatibility key asserted for a few listed
// applications, shared by every enablement service of the process (one instance, handed to each).
// Every tool-call scope that relies on the assertion is an owner; the key gets back the value found
// before once no owner is active. Owners of some applications turn inactive 100 ms after they were made
// (their timed release), and the key is then put back without an announcement.
//
// Thread-safe; the preference calls are made under its lock.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "app/computer_use/accessibility_enablement/compatibility_preferences.hpp"
#include "app/computer_use/call_scope/computer_tool_call_scope.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/json/json.hpp"
#include "foundation/text/uuid.hpp"
#include "platform/process_instance_identity.hpp"

namespace wayfern {

inline constexpr std::string_view kCompatibilityDomain = "com.apple.universalaccess";
inline constexpr std::string_view kCompatibilityKey = "voiceOverOnOffKey";
inline constexpr std::string_view kCompatibilityNotification = "com.apple.universalaccess.VoiceOverSettingsDidChange";

class MacOSComputerCompatibilityAssertion : public std::enable_shared_from_this<MacOSComputerCompatibilityAssertion> {
 public:
  static constexpr auto kTimedRelease = std::chrono::milliseconds(100);

  struct CompatibilityOwner {
    foundation::Uuid id;
    foundation::Uuid controllerID;
    platform::ProcessInstanceIdentity process;
    ComputerToolCallScope scope;
    bool active = true;
  };
  // The timed release an assertion asks for: run `timedRelease` with it.
  struct PendingRelease {
    foundation::Uuid ownerID;
    foundation::Clock::TimePoint due;
    std::stop_token stop;
  };
  struct Applied {
    // Nothing for an application that is not listed.
    std::optional<foundation::Json> evidence;
    std::optional<PendingRelease> release;
  };

  // Both must outlive the assertion.
  MacOSComputerCompatibilityAssertion(CompatibilityPreferences& preferences, foundation::Clock& clock)
      : preferences_(preferences), clock_(clock) {}

  // The compatibility step of one preparation by the service `controllerID`.
  Applied apply(const foundation::Uuid& controllerID, const platform::ProcessInstanceIdentity& process,
                const ComputerToolCallScope& scope, bool timed, const std::stop_token& cancellation);
  // Sleeps until the release is due (or stopped), then makes its owner inactive and reconciles without
  // an announcement. Holds the assertion weakly.
  static boost::asio::awaitable<void> timedRelease(std::weak_ptr<MacOSComputerCompatibilityAssertion> assertion,
                                                   foundation::Clock& clock, PendingRelease release);
  // Puts the key back when it is asserted and no owner is active.
  void reconcile(bool notify);
  // Drops the owners of ended process instances, then reconciles with an announcement.
  void prune();
  // Drops the owners of `controllerID` whose scope `matching` accepts (every one without a predicate).
  void removeOwners(const foundation::Uuid& controllerID,
                    const std::function<bool(const ComputerToolCallScope&)>& matching = {});
  bool hasOwnersOf(const foundation::Uuid& controllerID) const;
  std::vector<CompatibilityOwner> owners() const;

 private:
  void reconcileLocked(bool notify);
  void removeOwnerLocked(const foundation::Uuid& ownerID);

  CompatibilityPreferences& preferences_;
  foundation::Clock& clock_;
  mutable std::mutex mutex_;
  // Oldest first.
  std::vector<CompatibilityOwner> owners_;
  // The stop of each owner's timed release still to run.
  std::map<foundation::Uuid, std::stop_source> releases_;
  std::optional<foundation::Json> savedValue_;
  bool asserted_ = false;
};

}  // namespace wayfern
