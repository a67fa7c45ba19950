#pragma once
// WindowScreenshotter: one window's image at a given output size, without cursor or shadow, taken from
// its own contents (another window lying over it does not show). With a source rectangle the image is
// that part of the window (window-local points). The answer comes through `completion`, on any thread,
// once: the pixels, or nothing when no image could be taken (a minimised or vanished window). An
// implementation may never answer, so the caller bounds its wait itself.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/desktop/desktop_geometry.hpp"

namespace platform {

// Rows top first, 4 bytes a pixel (blue, green, red, unused), each row `bytesPerRow` long.
struct WindowPixels {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::size_t bytesPerRow = 0;
  std::vector<std::uint8_t> bytes;
  friend bool operator==(const WindowPixels&, const WindowPixels&) = default;
};

struct WindowScreenshotRequest {
  std::uint32_t windowID = 0;
  // The window's frame as the window list gives it (window-server coordinates): the image covers it,
  // decorations the window manager draws included.
  DesktopRect frame;
  std::uint32_t outputWidth = 0;
  std::uint32_t outputHeight = 0;
  std::optional<DesktopRect> sourceRect;  // within the frame
  friend bool operator==(const WindowScreenshotRequest&, const WindowScreenshotRequest&) = default;
};

class WindowScreenshotter {
 public:
  virtual ~WindowScreenshotter() = default;
  virtual void capture(WindowScreenshotRequest request, std::function<void(std::optional<WindowPixels>)> completion) = 0;
};

}  // namespace platform
