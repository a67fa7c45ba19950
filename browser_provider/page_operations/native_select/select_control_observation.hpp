#pragma once
// A native select's state read from the live page, once per check: the element resolved as a remote
// object (in its frame's locator world when it lies in a frame), the control script run on it, the frame
// path checked again, and the object released whatever the read gave.
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "browser_provider/approvals/bindings/browser_page_select_binding.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"
#include "browser_provider/values/frame_scope/browser_locator_frame_scope.hpp"

namespace browser_provider {

// The control script's text (select_control_script.js).
std::string_view selectControlScript();

std::expected<BrowserPageSelectControlBinding, BrowserProgramFailure> observeSelectControl(
    CorvaneZurireviDebuggerPageSession& session, std::int64_t backendNodeID,
    const std::optional<BrowserLocatorFrameScope>& scope);

}  // namespace browser_provider
