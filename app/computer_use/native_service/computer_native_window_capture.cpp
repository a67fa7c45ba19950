#include "app/computer_use/native_service/computer_native_service.hpp"
#include "app/computer_use/native_service/computer_screen_capture_permission_request.hpp"

namespace wayfern {

boost::asio::awaitable<std::expected<ComputerCaptureResult, ComputerNativeCallAnswer>> ComputerNativeService::captureWindow(
    std::uint32_t windowID, bool recognizeText, bool lossless, ComputerToolCallScope scope) const {
  if (!captureExecutor || !captureArtifactWriter) {
    co_return std::unexpected(ComputerNativeCallAnswer{foundation::JsonObject{{"error", "unavailable"}, {"decisionRequired", true}}});
  }
  auto capturing = captureExecutor->capture(windowID, recognizeText, lossless);
  auto captured = co_await std::move(capturing);
  if (!captured) {
    if (captured.error().kind == ComputerCaptureFailure::Case::screenCapturePermissionDenied) {
      const ComputerScreenCapturePermissionRequest permission(screenCapturePermissionPrompter.get());
      auto prompting = permission.requestScreenCapturePermission(std::move(scope), std::nullopt);
      if (auto answer = co_await std::move(prompting)) co_return std::unexpected(std::move(*answer));
    }
    co_return std::unexpected(ComputerNativeCallAnswer{captured.error().jsonValue()});
  }
  // The images are written before the program is told of them, so every path it gets names a file.
  auto writing = captureArtifactWriter->write(std::move(*captured));
  auto written = co_await std::move(writing);
  if (!written) co_return std::unexpected(ComputerNativeCallAnswer{written.error().jsonValue()});
  co_return std::move(*written);
}

}  // namespace wayfern
