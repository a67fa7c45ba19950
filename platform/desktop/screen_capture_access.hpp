#pragma once
// ScreenCaptureAccess: whether window images may be taken now, asked without prompting anyone. May
// block for a bounded time on the display: call it off every strand.
namespace platform {

class ScreenCaptureAccess {
 public:
  virtual ~ScreenCaptureAccess() = default;
  virtual bool preflight() = 0;
};

}  // namespace platform
