#pragma once
// Window images on X11. The root's subwindows are redirected off screen once (XComposite, automatic
// mode), so every top-level window keeps its own pixmap and a window's image shows its own pixels even
// where another window covers it. The image is cut from the pixmap of the window's top-level ancestor
// (the window manager's frame), so it covers the frame the window list reports, decorations included.
// One point is one pixel on X11. An unmapped (minimised) window has no
// pixmap and gives no image. The reads run on the blocking pool over a connection of this object's own,
// each under a deadline; the answer is given from there.
#include <chrono>
#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "foundation/concurrency/blocking_executor.hpp"
#include "platform/desktop/window_screenshotter.hpp"
#include "platform/desktop/x11/x11_desktop_failure.hpp"

namespace platform {

class XcbConnection;

class X11WindowScreenshotter final : public WindowScreenshotter {
 public:
  // Fails when the display cannot be reached or has no Composite extension. `blocking` outlives this.
  static std::expected<std::unique_ptr<X11WindowScreenshotter>, std::string> open(const std::string& displayName,
                                                                                 foundation::BlockingExecutor& blocking);
  ~X11WindowScreenshotter() override;

  void capture(WindowScreenshotRequest request, std::function<void(std::optional<WindowPixels>)> completion) override;

 private:
  X11WindowScreenshotter(std::unique_ptr<XcbConnection> connection, foundation::BlockingExecutor& blocking);
  std::optional<WindowPixels> read(const WindowScreenshotRequest& request);
  std::optional<std::pair<std::uint32_t, DesktopPoint>> topLevelOf(std::uint32_t window, std::chrono::steady_clock::time_point deadline);

  static constexpr std::chrono::seconds kReadTimeout{4};
  std::unique_ptr<XcbConnection> connection_;
  foundation::BlockingExecutor& blocking_;
  std::mutex mutex_;  // one read at a time on the connection
};

}  // namespace platform
