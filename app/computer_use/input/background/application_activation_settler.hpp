#pragma once
// MacOSComputerApplicationActivationSettler: takes the keyboard focus away from an application that
// took it, by giving it back to where it was: the focus-theft identifier names the window that held the
// focus before, and the window manager is asked to activate it again. No stored state: it may be called
// from any thread, also the focus stream's own.
#include <cstdint>

#include "foundation/text/case_name.hpp"

namespace platform {
class WindowActivation;
}

namespace wayfern {

// In this order: available (0), framework unavailable (1), function unavailable (2).
FOUNDATION_NAMED_ENUM(MacOSComputerKeyFocusReleaseAvailability, available, frameworkUnavailable, functionUnavailable)

struct MacOSComputerKeyFocusRelease {
  FOUNDATION_NAMED_NESTED_ENUM(Case, released, failed, unavailable);
  Case kind = Case::unavailable;
  std::int32_t status = 0;  // failed: the desktop's nonzero status
  friend bool operator==(const MacOSComputerKeyFocusRelease&, const MacOSComputerKeyFocusRelease&) = default;
};

class MacOSComputerApplicationActivationSettler {
 public:
  // Without a desktop to ask (none given) the release is unavailable.
  explicit MacOSComputerApplicationActivationSettler(platform::WindowActivation* activation) : activation_(activation) {}

  MacOSComputerKeyFocusReleaseAvailability releaseAvailability() const;
  // Blocks until the window manager has the request (at most the desktop's call time-out).
  MacOSComputerKeyFocusRelease releaseKeyFocus(std::uint32_t focusTheftID) const;

 private:
  platform::WindowActivation* activation_;
};

}  // namespace wayfern
