#pragma once
// Whether an approved element's frame and document are still the ones it was bound in: its frame scope
// still leads to live frames, and the tab's main frame still shows the bound document.
#include <expected>

#include "browser_provider/page_state/element_binding/browser_page_action_element_binding.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"

namespace browser_provider {

// The scope's own failures pass; another main-frame document is `documentChanged`.
std::expected<void, BrowserProgramFailure> verifyElementBindingFrame(CorvaneZurireviDebuggerPageSession& session,
                                                                     const BrowserPageActionElementBinding& binding);

}  // namespace browser_provider
