#pragma once
// The arguments of the four deferred wait methods, checked and bounded before any waiter starts. Every
// refusal is a workerProtocolViolation with a fixed message; target refusals are decodePageTarget's.
#include <cstdint>
#include <expected>
#include <string_view>

#include "browser_provider/page_waiters/navigation/browser_navigation_wait_request.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

// A file chooser or download wait: the tab and how long to wait for it.
struct BrowserTabWaitRequest {
  BrowserPageTarget target;
  std::int64_t timeoutMilliseconds = 0;
  friend bool operator==(const BrowserTabWaitRequest&, const BrowserTabWaitRequest&) = default;
};

// "browser.page.waitForURL" or "browser.page.waitForLoadState"; any other method is unavailable.
std::expected<BrowserNavigationWaitRequest, BrowserProgramFailure> decodeNavigationWaitRequest(
    std::string_view method, const foundation::Json& arguments);

// {"target", ["timeoutMs" 1-3000, default 3000]}.
std::expected<BrowserTabWaitRequest, BrowserProgramFailure> decodeFileChooserWaitRequest(
    const foundation::Json& arguments);

// {"target", ["timeoutMs" 1-120000, default 3000]}.
std::expected<BrowserTabWaitRequest, BrowserProgramFailure> decodeDownloadWaitRequest(
    const foundation::Json& arguments);

}  // namespace browser_provider
