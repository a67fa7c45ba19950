#pragma once
// WindowManagerFrames: whether the window manager draws a window's frame, and which of the title-bar
// actions it allows on the window. A toolkit that draws its own frame (client-side decorations) shows its
// own buttons, which its accessibility element may tell; the window manager still performs what it allows
// there when asked.
#include <cstdint>
#include <expected>
#include <optional>

namespace platform {

struct WindowManagerControls {
  bool close = false;
  bool minimize = false;
  // Maximising or full screen.
  bool zoom = false;
  friend bool operator==(const WindowManagerControls&, const WindowManagerControls&) = default;
};

struct WindowManagerFrame {
  // No window manager manages it (a menu, a popover, a tooltip).
  bool overrideRedirect = false;
  // The window manager draws the frame and its title bar; a toolkit that draws its own asks for none.
  bool drawnByWindowManager = false;
  // Present when the window manager manages the window and lists the actions it allows on it, whoever
  // draws its title bar.
  std::optional<WindowManagerControls> controls;
  friend bool operator==(const WindowManagerFrame&, const WindowManagerFrame&) = default;
};

enum class WindowManagerFrameError { windowMissing, timedOut, connectionLost };

class WindowManagerFrames {
 public:
  virtual ~WindowManagerFrames() = default;
  // Blocks until the server answers, at most the layer's call time-out: never on the main context.
  virtual std::expected<WindowManagerFrame, WindowManagerFrameError> frameOfWindow(std::uint32_t windowID) = 0;
};

}  // namespace platform
