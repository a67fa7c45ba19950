#pragma once
// Screen Recording on X11: there is no permission to grant, so capture is possible exactly when this
// display lets a client read the root window's pixels. Construction (which blocks: make it on the
// blocking executor) opens a connection of its own and reads one pixel under a deadline; the check
// answers from that reading while the connection lasts, so it asks the server nothing and may run on
// the main thread.
#include <chrono>
#include <memory>
#include <string>

#include "platform/desktop/screen_capture_access.hpp"

namespace platform {

class XcbConnection;

class X11ScreenCaptureAccess final : public ScreenCaptureAccess {
 public:
  // `displayName` as ":3"; an empty name (or a display that cannot be reached) makes every check fail.
  explicit X11ScreenCaptureAccess(const std::string& displayName,
                                  std::chrono::milliseconds timeout = std::chrono::milliseconds(500));
  ~X11ScreenCaptureAccess() override;
  bool preflight() override;

 private:
  std::unique_ptr<XcbConnection> connection_;
  bool rootPixelsReadable_ = false;
};

}  // namespace platform
