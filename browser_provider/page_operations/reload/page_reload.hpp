#pragma once
// "browser.page.reload": before the approval, the document the tab shows (only a web document can be
// reloaded); after it, one plain "Page.reload" of exactly that document, observed until the same main frame
// shows a new document. No cache bypass, no retry.
#include <expected>

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "browser_provider/prepared_sessions/runner/page_session_connection.hpp"
#include "foundation/concurrency/clock.hpp"

namespace browser_provider {

// The main-frame document to approve, read in a page session of its own (operation `history`, ten
// seconds); pageReloadSourceUnsupported for a document that is not from the web.
std::expected<BrowserPageMainFrame, BrowserProgramFailure> prepareReloadSource(PageSessionConnection& connection,
                                                                               const foundation::Clock& clock,
                                                                               const BrowserPageTarget& target);

// The result object {"status", "target", "operation": "reload", "sourceDocument", "navigation", ...}; a
// document other than the approved `reloadSourceDocument` is refused before anything is sent.
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> reloadPage(
    PageSessionConnection& connection, const foundation::Clock& clock, const BrowserPageTarget& target,
    const BrowserProgramActionApprovalRequest& approved, BrowserProgramInvocationContext& invocation);

}  // namespace browser_provider
