#pragma once
// The prepared-session step every point action runs before its approval: the main-frame document read
// inside a prepared session, so the approval binds the document the action will meet.
#include <expected>

#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"
#include "browser_provider/page_state/page_identity/browser_page_main_frame.hpp"

namespace browser_provider {

std::expected<BrowserPageMainFrame, BrowserProgramFailure> runMainFrameRead(CorvaneZurireviDebuggerPageSession& session);

}  // namespace browser_provider
