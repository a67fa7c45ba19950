#include "app/computer_use/native_service/computer_scan_scroll_dispatch.hpp"

#include "app/computer_use/native_service/computer_failure_projection.hpp"

namespace wayfern {

std::optional<std::string> accessibilityRegionElementID(const foundation::Json& arguments) {
  const auto* region = arguments.find("region");
  if (region == nullptr || region->ifObject() == nullptr) return std::nullopt;
  const auto* kind = region->findString("kind");
  const auto* elementID = region->findString("elementId");
  if (kind == nullptr || *kind != "accessibility" || elementID == nullptr) return std::nullopt;
  return *elementID;
}

boost::asio::awaitable<ComputerNativeCallAnswer> dispatchScanScroll(
    std::expected<ComputerScanScrollAliasResolution, ComputerElementIDAliasFailure> resolution,
    ComputerToolCallScope scope, ComputerScanScrollExecuting& executor,
    const ComputerScreenCapturePermissionRequest& permission) {
  if (!resolution) co_return ComputerNativeCallAnswer{resolution.error().jsonValue(), false};
  auto scan = executeWithScanScrollReferences(executor, std::move(resolution->arguments), scope,
                                              std::move(resolution->references));
  auto outcome = co_await std::move(scan);
  if (const auto* result = std::get_if<ComputerScanScrollResult>(&outcome)) {
    co_return ComputerNativeCallAnswer{result->jsonValue(), true};
  }
  if (const auto* decoding = std::get_if<ComputerScanScrollRequestDecodingFailure>(&outcome)) {
    co_return ComputerNativeCallAnswer{decoding->jsonValue(), false};
  }
  const auto rendering = std::get<ComputerScanScrollFailure>(outcome).jsonValue();
  if (const auto* error = rendering.findString("error"); error != nullptr && *error == "screenCapturePermissionDenied") {
    std::optional<std::string> reason;
    if (const auto* text = rendering.findString("reason")) reason = *text;
    auto prompt = permission.requestScreenCapturePermission(scope, std::move(reason));
    if (auto answer = co_await std::move(prompt)) co_return std::move(*answer);
  }
  co_return ComputerNativeCallAnswer{projectScanScrollFailure(rendering, resolution->regionPublicElementID), false};
}

}  // namespace wayfern
