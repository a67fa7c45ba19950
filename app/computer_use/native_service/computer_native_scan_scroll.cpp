#include "app/computer_use/native_service/computer_native_service.hpp"
#include "app/computer_use/native_service/computer_read_alias_arguments.hpp"
#include "app/computer_use/native_service/computer_scan_scroll_dispatch.hpp"
#include "app/computer_use/native_service/computer_screen_capture_permission_request.hpp"

namespace wayfern {

boost::asio::awaitable<ComputerToolOutcome> ComputerNativeService::scanScroll(foundation::Json arguments,
                                                                                        ComputerToolCallScope scope) const {
  if (!scanScrollExecutor || !elementIDAliasStore || !elementReferenceResolver) {
    co_return std::unexpected(ComputerToolDispatchFailure::unavailable);
  }
  // The start element's check only looks the two aliases up; it resolves nothing.
  const ComputerReadAliasArguments lookups(*elementIDAliasStore, {});
  auto start = lookups.checkScanScrollStart(arguments, scope);
  if (!start) co_return encodeResponse(start.error(), false);
  const auto regionPublicElementID = accessibilityRegionElementID(arguments);
  auto resolving = elementReferenceResolver->resolveScanScroll(*elementIDAliasStore, std::move(arguments), scope);
  auto resolved = co_await std::move(resolving);
  std::expected<ComputerScanScrollAliasResolution, ComputerElementIDAliasFailure> resolution;
  if (resolved) {
    resolution = ComputerScanScrollAliasResolution{std::move(*resolved), std::move(*start), regionPublicElementID};
  } else {
    resolution = std::unexpected(std::move(resolved.error()));
  }
  const ComputerScreenCapturePermissionRequest permission(screenCapturePermissionPrompter.get());
  auto dispatching = dispatchScanScroll(std::move(resolution), scope, *scanScrollExecutor, permission);
  const auto answer = co_await std::move(dispatching);
  co_return encodeResponse(answer.value, answer.success);
}

}  // namespace wayfern
