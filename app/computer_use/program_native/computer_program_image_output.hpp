#pragma once
// Image output of one execution: each image is admitted against the execution's budget, goes into the
// model-visible content as a data URL and is handed to the program as bytes.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "app/computer_use/program_native/computer_program_native_call_context.hpp"
#include "app/computer_use/program_native/computer_program_native_result.hpp"
#include "app/computer_use/request_model/computer_capture.hpp"
#include "foundation/concurrency/blocking_executor.hpp"

namespace wayfern {

class ComputerProgramImageOutputBudget {
 public:
  static constexpr std::int64_t kMaximumImageBytes = 8'388'608;
  static constexpr std::int64_t kMaximumCallImages = 8;
  static constexpr std::int64_t kMaximumCallEncodedBytes = 16'777'216;

  // Admits an image of `byteCount` bytes, counting its base64 length plus 64.
  bool admit(std::int64_t byteCount);

 private:
  std::mutex mutex_;
  std::int64_t images_ = 0;
  std::int64_t bytes_ = 0;
};

struct ComputerProgramImageInfo {
  std::string mimeType;
  std::int64_t width = 0;
  std::int64_t height = 0;
};

inline constexpr std::int64_t kComputerProgramMaximumImagePixels = 16'777'216;

// The type and pixel size of PNG, JPEG, GIF and WebP bytes from their headers; nothing for anything else
// or a size past the limits.
std::optional<ComputerProgramImageInfo> inspectComputerProgramImage(std::string_view bytes);

namespace ComputerProgramImageOutput {

ComputerProgramNativeResult imageResult(std::string bytes, std::string_view mimeType, foundation::Json value, bool success,
                                        bool emit, ComputerProgramImageOutputBudget* budget);
// "emitImage" and "readImage" under the image-output flag and budget of the call's context. A path that ends in
// ".region-image.json" names a scan's region-image recipe: the program gets the picture it describes,
// drawn from the page files it names once each is proven unchanged. Files are read on `blocking`.
boost::asio::awaitable<ComputerProgramNativeResult> emitImage(foundation::Json arguments, const ComputerProgramNativeCallContext& context);
boost::asio::awaitable<ComputerProgramNativeResult> readImage(foundation::Json arguments, foundation::BlockingExecutor& blocking,
                                                              const ComputerProgramNativeCallContext& context);
// A written window capture as the program gets it, successful unless a window's text recognition
// failed: for "ocr" the rendered capture alone, otherwise with the target window's image under the
// flag and budget of the call's context.
boost::asio::awaitable<ComputerProgramNativeResult> captureAnswer(const ComputerCaptureResult& capture, bool textOnly,
                                                                  const ComputerProgramNativeCallContext& context);

}  // namespace ComputerProgramImageOutput

}  // namespace wayfern
