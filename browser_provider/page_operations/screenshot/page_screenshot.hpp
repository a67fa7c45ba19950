#pragma once
// A screenshot of a tab's viewport: one Page.captureScreenshot between two reads of the main-frame
// document, in a prepared page session of its own, the PNG checked and kept in the tool call's invocation
// context under a new image reference. The pixels are the page's and are marked untrusted.
#include <chrono>
#include <expected>

#include "browser_provider/page_operations/screenshot/screenshot_capture_decoding.hpp"
#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"

namespace browser_provider {

inline constexpr std::chrono::seconds kScreenshotSessionTime{25};

// The capture inside a prepared session; another document after it than before is documentChanged.
std::expected<BrowserPageScreenshot, BrowserProgramFailure> captureScreenshotInSession(
    CorvaneZurireviDebuggerPageSession& session);

// The whole call: the capture, the image kept, and the result object naming its reference.
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> captureScreenshot(
    PageSessionConnection& connection, const foundation::Clock& clock, const BrowserPageTarget& target,
    BrowserProgramInvocationContext& invocation);

}  // namespace browser_provider
