#pragma once
// MacOSComputerAXCacheInvalidation: watches one target process for accessibility change notifications
// and counts them. A reader that caches values of the process compares the count (the epoch) with the
// one it saw last and drops its caches when it moved. Construction registers at least one of the
// watched notifications or yields no monitor; destroying the monitor removes its registrations. The
// client's observers never call a handler after its observer is gone, so the epoch outlives every
// delivery by being shared with the handler.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string_view>
#include <vector>

#include "foundation/concurrency/clock.hpp"
#include "platform/accessibility/accessibility_client.hpp"

namespace wayfern {

// In registration order.
inline constexpr std::array<std::string_view, 13> kCacheInvalidationNotifications{
    "AXValueChanged",   "AXTitleChanged",  "AXLayoutChanged",   "AXFocusedWindowChanged", "AXFocusedUIElementChanged",
    "AXElementBusyChanged", "AXMenuOpened", "AXMenuClosed", "AXSheetCreated", "AXWindowCreated", "AXCreated",
    "AXUIElementDestroyed", "AXSelectedChildrenChanged"};

// The longest any one registration call may wait for the target.
inline constexpr double kCacheInvalidationMessagingTimeoutSeconds = 0.2;

class MacOSComputerAXCacheInvalidation {
 public:
  struct Epoch {
    std::mutex lock;
    std::int64_t value = 0;
  };

  // A monitor of the process of `element`, or none: no process id, cancelled, the deadline passed, the
  // time-out or the observer refused, or no notification accepted. Registration stops early (keeping
  // what registered) when cancelled or at the deadline.
  static std::unique_ptr<MacOSComputerAXCacheInvalidation> make(platform::AccessibilityClient& client,
                                                                const foundation::Clock& clock,
                                                                const platform::AccessibilityElement& element,
                                                                foundation::Clock::TimePoint deadline,
                                                                std::stop_token cancellation = {});
  ~MacOSComputerAXCacheInvalidation();
  MacOSComputerAXCacheInvalidation(const MacOSComputerAXCacheInvalidation&) = delete;
  MacOSComputerAXCacheInvalidation& operator=(const MacOSComputerAXCacheInvalidation&) = delete;

  std::int64_t currentEpoch() const;
  // The notifications that registered, in registration order.
  const std::vector<std::string_view>& names() const { return names_; }

  // The observer's handler: one more change, whatever the notification.
  static void recordInvalidation(Epoch& epoch);

 private:
  MacOSComputerAXCacheInvalidation(platform::AccessibilityClient& client, platform::AccessibilityObserverToken observer,
                                   platform::AccessibilityElement application, std::vector<std::string_view> names,
                                   std::shared_ptr<Epoch> epoch);

  platform::AccessibilityClient& client_;
  platform::AccessibilityObserverToken observer_;
  platform::AccessibilityElement application_;
  std::vector<std::string_view> names_;
  std::shared_ptr<Epoch> epoch_;
};

}  // namespace wayfern
