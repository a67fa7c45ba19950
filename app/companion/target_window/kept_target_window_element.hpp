#pragma once
// KeptTargetWindowElement: the accessibility element of the companion's target window, located once
// and kept for the operations that follow on the same window. Locating reads the application's window
// list and matches each of its windows; a kept element is only proven still the window (its process and
// window number) and is located afresh when that proof fails, so a window replaced since is found again.
//
// While an element is kept, the window manager's notices of the window are listened to, so the desktop
// keeps the window's frame current from them and a wait for the next notice starts without a round trip.
// Thread-safe; blocking (off the main context).
#include <expected>
#include <memory>
#include <mutex>
#include <optional>

#include "app/windows/observation_model/accessibility_observation_failure.hpp"
#include "app/windows/observation_model/window_identity.hpp"
#include "platform/accessibility/accessibility_element.hpp"

namespace platform {
class AccessibilityClient;
class WindowEventMonitor;
}  // namespace platform

namespace wayfern {

class DesktopAnnouncementWait;

class KeptTargetWindowElement {
 public:
  KeptTargetWindowElement();
  ~KeptTargetWindowElement();
  KeptTargetWindowElement(const KeptTargetWindowElement&) = delete;
  KeptTargetWindowElement& operator=(const KeptTargetWindowElement&) = delete;

  // The window's element, proven to be the window; the locator's or the proof's failure otherwise (and
  // nothing is kept then). `events`, when given, is listened to while the element is kept.
  std::expected<platform::AccessibilityElement, AccessibilityObservationFailure> provenElement(
      platform::AccessibilityClient& client, WindowIdentity identity, platform::WindowEventMonitor* events = nullptr);

 private:
  struct Kept {
    WindowIdentity identity;
    platform::AccessibilityElement element;
    std::shared_ptr<DesktopAnnouncementWait> listening;
  };

  std::mutex mutex_;
  std::optional<Kept> kept_;  // guarded by mutex_
};

}  // namespace wayfern
