#pragma once
// The window capture as the native service calls it: the target window and its related windows, each
// with its encoded image, digest and recognised text, or why capturing failed (among the failures,
// `screenCapturePermissionDenied` when capture access is missing). Images are PNG when text recognition
// or a lossless image is asked for, JPEG otherwise.
#include <cstdint>
#include <expected>

#include <boost/asio/awaitable.hpp>

#include "app/computer_use/request_model/computer_capture.hpp"

namespace wayfern {

class ComputerCaptureExecuting {
 public:
  virtual ~ComputerCaptureExecuting() = default;
  virtual boost::asio::awaitable<std::expected<ComputerCaptureExecution, ComputerCaptureFailure>> capture(
      std::uint32_t windowID, bool recognizeText, bool lossless) = 0;
};

}  // namespace wayfern
