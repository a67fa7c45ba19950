#pragma once
// InputFocus: the window that holds the keyboard (the X input focus: where keys go, whichever window
// the window manager holds active), and giving the keyboard to a window directly, as a window the window
// manager does not manage takes it. Calls block until the desktop answers (at most its call time-out):
// make them on threads of their own, never on a strand or the main context.
#include <cstdint>
#include <optional>

namespace platform {

struct InputFocusHolder {
  std::uint32_t window = 0;
  // The process of the top-level window that holds it (a window another program embedded in it counts
  // as that window's); 0 when the server cannot say.
  std::int32_t processID = 0;
  friend bool operator==(const InputFocusHolder&, const InputFocusHolder&) = default;
};

class InputFocus {
 public:
  virtual ~InputFocus() = default;
  // nullopt when no window holds the keyboard (or whatever lies under the pointer gets it) or the
  // desktop cannot say.
  virtual std::optional<InputFocusHolder> inputFocusHolder() = 0;
  // 0 once the server has given the window the keyboard; otherwise the desktop's status (a window that
  // does not exist or does not show, a desktop that cannot be reached).
  virtual std::int32_t focusWindow(std::uint32_t windowID) = 0;
};

}  // namespace platform
