#pragma once
// WindowEventMonitor: what happens to one window as the window system announces it: moved, resized,
// minimised, brought back, destroyed. A notification is a trigger; the state is read again by whoever
// receives it. Handlers run on the main context.
#include <cstdint>
#include <functional>
#include <optional>

#include "foundation/text/case_name.hpp"

namespace platform {

FOUNDATION_NAMED_ENUM(WindowEventKind, moved, resized, minimized, deminimized, destroyed)

struct WindowEvent {
  std::uint32_t windowID = 0;
  WindowEventKind kind = WindowEventKind::moved;
  friend bool operator==(const WindowEvent&, const WindowEvent&) = default;
};

using WindowEventToken = std::uint64_t;
using WindowEventHandler = std::function<void(const WindowEvent&)>;

class WindowEventMonitor {
 public:
  virtual ~WindowEventMonitor() = default;
  // nullopt when the window cannot be watched (it does not exist).
  virtual std::optional<WindowEventToken> observeWindow(std::uint32_t windowID, WindowEventHandler handler) = 0;
  // An unknown token does nothing. After it returns the handler is not called again.
  virtual void removeWindowObserver(WindowEventToken token) = 0;
};

}  // namespace platform
