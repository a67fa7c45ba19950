#pragma once
// Capture access on X11: granted while the display hands out window images (checkScreenCaptureAccess
// asks it for one pixel). Blocks for up to two seconds: call it off every strand.
#include <string>

#include "platform/desktop/screen_capture_access.hpp"

namespace wayfern {

class DisplayScreenCaptureAccess final : public platform::ScreenCaptureAccess {
 public:
  explicit DisplayScreenCaptureAccess(std::string displayName) : displayName_(std::move(displayName)) {}
  bool preflight() override;

 private:
  std::string displayName_;
};

}  // namespace wayfern
