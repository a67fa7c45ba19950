#pragma once
// What a page reload starts from: the main-frame document read inside a prepared session, accepted only
// when it came from the web (a reload of a local file or an internal page is not the program's to do).
#include <expected>
#include <string_view>

#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"
#include "browser_provider/page_state/page_identity/browser_page_main_frame.hpp"

namespace browser_provider {

// An HTTP or HTTPS URL (scheme in any letter case) with a host and no user information, not even an empty
// user name; otherwise
// `pageReloadSourceUnsupported` with the URL.
std::expected<void, BrowserProgramFailure> checkReloadSource(std::string_view url);

std::expected<BrowserPageMainFrame, BrowserProgramFailure> runReloadSourceRead(CorvaneZurireviDebuggerPageSession& session);

}  // namespace browser_provider
