#include "app/computer_use/native_service/computer_image_description.hpp"
#include "app/computer_use/native_service/computer_native_service.hpp"

namespace wayfern {

boost::asio::awaitable<ComputerToolOutcome> ComputerNativeService::describeImages(
    foundation::Json arguments, ComputerToolCallScope scope, std::optional<std::string> visionService) const {
  if (!captureExecutor || !captureArtifactWriter || windowList == nullptr || blocking == nullptr) {
    co_return encodeResponse(foundation::JsonObject{{"error", "unavailable"}, {"decisionRequired", true}}, false);
  }
  const ComputerScreenCapturePermissionRequest permission(screenCapturePermissionPrompter.get());
  const ComputerImageDescription description({*windowList, ownProcessID, *captureExecutor, *captureArtifactWriter,
                                              describeExecutor.get(), viewImageComputerUseExecutor.get(), permission, *blocking});
  auto describing = description.describeImages(std::move(arguments), std::move(scope), std::move(visionService));
  const auto answer = co_await std::move(describing);
  co_return encodeResponse(answer.value, answer.success);
}

}  // namespace wayfern
