#pragma once
// The arguments of the page calls that only look at a tab, decoded strictly before any connection is
// acquired. Refusals are workerProtocolViolation with a fixed message naming the method.
#include <cstdint>
#include <expected>

#include "browser_provider/page_operations/page_waits/page_wait_condition.hpp"
#include "browser_provider/page_state/page_identity/browser_page_target.hpp"

namespace browser_provider {

inline constexpr std::int64_t kPageWaitDefaultTimeoutMilliseconds = 3'000;

// {"target"} exactly, for "page.visibleText" or "page.screenshot"; else "<operation> arguments invalid".
std::expected<BrowserPageTarget, BrowserProgramFailure> decodeTargetOnlyArguments(const foundation::Json& arguments,
                                                                                  std::string_view operation);

struct BrowserPageWaitForRequest {
  BrowserPageTarget target;
  BrowserPageWaitCondition condition;
  std::int64_t timeoutMilliseconds = kPageWaitDefaultTimeoutMilliseconds;
};

// {"target", "condition", ["timeoutMs" 1-3000]}: the key set, the target, the condition, then the time-out.
std::expected<BrowserPageWaitForRequest, BrowserProgramFailure> decodeWaitForArguments(
    const foundation::Json& arguments);

}  // namespace browser_provider
