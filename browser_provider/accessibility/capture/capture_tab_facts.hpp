#pragma once
// The tab's facts read through the extension ("tabs.get") before and after a canonical capture: the
// capture is refused when the tab moved to another window or showed another URL in between.
#include <cstdint>
#include <expected>

#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"

namespace browser_provider {

struct AXCaptureTabFacts {
  std::int64_t windowID = 0;
  bool active = false;
  BrowserProgramJSONValue result;  // the whole "tabs.get" answer; "title" and "url" are read from it
};

// The first reading: an object whose "id" is the session's tab, "windowId" at least 1 and "active" a
// boolean; "tab-facts-invalid" otherwise.
std::expected<AXCaptureTabFacts, BrowserProgramFailure> readCaptureTabFacts(
    CorvaneZurireviDebuggerPageSession& session);

// The second reading: the same tab, window and "url" (both absent counts as the same);
// "tab-changed-during-capture" otherwise.
std::expected<void, BrowserProgramFailure> verifyCaptureTabFactsUnchanged(CorvaneZurireviDebuggerPageSession& session,
                                                                          const AXCaptureTabFacts& first);

}  // namespace browser_provider
