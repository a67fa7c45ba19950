#pragma once
// An approved "browser.page.back" or "browser.page.forward": the history read again and compared with the
// approved transition (any change refuses the move before anything is sent), then the one history entry
// the user approved loaded and its document observed as a navigation is.
#include <expected>

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "browser_provider/prepared_sessions/runner/page_session_connection.hpp"
#include "foundation/concurrency/clock.hpp"

namespace browser_provider {

// The result object {"status", "target", "direction", "historyTransition", "navigation", ...}.
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> moveInHistory(
    PageSessionConnection& connection, const foundation::Clock& clock, const BrowserPageTarget& target, bool forward,
    const BrowserProgramActionApprovalRequest& approved, BrowserProgramInvocationContext& invocation);

}  // namespace browser_provider
