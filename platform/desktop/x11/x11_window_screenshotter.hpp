#pragma once
// Window images on X11. The root's subwindows are redirected off screen once (XComposite, automatic
// mode), so every top-level window keeps its own pixmap and a window's image shows its own pixels even
// where another window covers it. The image is cut from the pixmap of the window's top-level ancestor
// (the window manager's frame), so it covers the frame the window list reports, decorations included.
// One point is one pixel on X11. A read under way when this object goes keeps the connection alive
// until it ends. An unmapped (minimised) window has no
// pixmap and gives no image. The reads run on the blocking pool over a connection of this object's own,
// each under a deadline; the answer is given from there.
#include <expected>
#include <memory>
#include <string>
#include <utility>

#include "foundation/concurrency/blocking_executor.hpp"
#include "platform/desktop/window_screenshotter.hpp"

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
  struct Reader;
  X11WindowScreenshotter(std::shared_ptr<Reader> reader, foundation::BlockingExecutor& blocking);

  std::shared_ptr<Reader> reader_;
  foundation::BlockingExecutor& blocking_;
};

}  // namespace platform
