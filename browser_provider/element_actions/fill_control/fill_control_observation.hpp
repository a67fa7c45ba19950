#pragma once
// What kind of control an element is, read on the page: the element resolved to an object (in the locator
// world of its frame when a frame scope names one), the fill control script run on it, the object released.
#include <cstdint>
#include <expected>
#include <optional>

#include "browser_provider/approvals/bindings/browser_page_fill_binding.hpp"
#include "browser_provider/values/frame_scope/browser_locator_frame_scope.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"

namespace browser_provider {

// The control `backendNodeID` is, or the fill failure that says why it takes no text; a release failure
// follows the body's outcome as the element object primitives merge it.
std::expected<BrowserPageFillControlBinding, BrowserProgramFailure> observeFillControl(
    CorvaneZurireviDebuggerPageSession& session, std::int64_t backendNodeID,
    const std::optional<BrowserLocatorFrameScope>& scope);

}  // namespace browser_provider
