#pragma once
// A scan-scroll call once its aliases are resolved: the region's and the start element's stored
// references bound around the executor's call, its result or failure answered, and a refusal for lack
// of capture access turned into the user's prompt.
#include <expected>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "app/computer_use/native_service/computer_element_id_alias_failure.hpp"
#include "app/computer_use/native_service/computer_native_call_answer.hpp"
#include "app/computer_use/native_service/computer_scan_scroll_executing.hpp"
#include "app/computer_use/native_service/computer_screen_capture_permission_request.hpp"

namespace wayfern {

// The "elementId" text of a "region" whose "kind" is "accessibility"; nothing otherwise.
std::optional<std::string> accessibilityRegionElementID(const foundation::Json& arguments);

struct ComputerScanScrollAliasResolution {
  foundation::Json arguments;                          // every accepted alias rewritten
  ComputerReadAliasArguments::ScanScrollStart references;
  std::optional<std::string> regionPublicElementID;    // the region as the program named it
};

// Alias failures, executor failures and refused access are answers with success false, never thrown.
boost::asio::awaitable<ComputerNativeCallAnswer> dispatchScanScroll(
    std::expected<ComputerScanScrollAliasResolution, ComputerElementIDAliasFailure> resolution,
    ComputerToolCallScope scope, ComputerScanScrollExecuting& executor,
    const ComputerScreenCapturePermissionRequest& permission);

}  // namespace wayfern
