#pragma once
// The arguments of "browser.locator.execute" checked into a locator request before any connection is
// looked up: a fixed key set, one of twelve operations, the locator, script, state and attribute name each
// only where the operation uses them, a time-out of 1 to 30,000 ms (3,000 when absent).
#include <expected>

#include "browser_provider/locator/page_script/browser_locator_execution_request.hpp"

namespace browser_provider {

inline constexpr std::int64_t kLocatorQueryDefaultTimeoutMilliseconds = 3'000;
inline constexpr std::int64_t kLocatorQueryMaximumTimeoutMilliseconds = 30'000;
inline constexpr std::size_t kLocatorQueryScriptMaximumBytes = 65'536;
inline constexpr std::size_t kLocatorQueryAttributeNameMaximumBytes = 1'024;

// Refusals are workerProtocolViolation with a fixed message; the plan checks and the target decoding
// fail with their own.
std::expected<BrowserLocatorExecutionRequest, BrowserProgramFailure> decodeLocatorExecutionRequest(
    const BrowserProgramJSONValue& arguments);

}  // namespace browser_provider
