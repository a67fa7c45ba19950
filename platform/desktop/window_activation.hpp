#pragma once
// WindowActivation: which window the window manager holds active, and asking it to activate another
// one (raise it and give it the keyboard focus), as a pager would. Calls block until the desktop
// answers (at most its call time-out): make them on threads of their own, never on a strand or the
// main context.
#include <cstdint>
#include <optional>

namespace platform {

class WindowActivation {
 public:
  virtual ~WindowActivation() = default;
  // nullopt when no window is active or the desktop cannot say.
  virtual std::optional<std::uint32_t> activeWindow() = 0;
  // 0 once the request is with the window manager, which may still refuse it; otherwise the desktop's
  // status (a window that does not exist, a desktop that cannot be reached).
  virtual std::int32_t activateWindow(std::uint32_t windowID) = 0;
};

}  // namespace platform
