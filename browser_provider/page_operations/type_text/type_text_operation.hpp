#pragma once
// "browser.page.typeText": the approved text inserted at whatever has the focus in the tab, in a page
// session of its own (operation `typeText`, 10 s). The document is checked against the approved one before
// the tab's page state is forgotten and once more right before the one "Input.insertText"; once that
// command may have reached the browser a failure is outcome-unknown. The text never leaves the command.
#include <chrono>
#include <expected>

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/approvals/bindings/browser_page_text_input_binding.hpp"
#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"
#include "foundation/concurrency/clock.hpp"

namespace browser_provider {

inline constexpr std::chrono::seconds kTypeTextOperationTime{10};

// While the approval is prepared: the request bound to the document the tab shows now.
std::expected<BrowserPageTextInputBinding, BrowserProgramFailure> readTextInputBinding(
    PageSessionConnection& connection, const foundation::Clock& clock, const BrowserPageTextInputRequest& request);

// The session body: both document checks around forgetting the page state, then the insertion.
std::expected<void, BrowserProgramFailure> insertTextInPageSession(CorvaneZurireviDebuggerPageSession& session,
                                                                   const BrowserPageTextInputBinding& binding,
                                                                   const BrowserProgramActionApprovalRequest& approval,
                                                                   BrowserProgramInvocationContext& invocation);

// The body in a prepared session.
std::expected<void, BrowserProgramFailure> runTextInputDispatch(CorvaneZurireviDebuggerPageSession& session,
                                                                const BrowserPageTextInputBinding& binding,
                                                                const BrowserProgramActionApprovalRequest& approval,
                                                                BrowserProgramInvocationContext& invocation);

// The approved call: its approval must bind this tab and exactly this text; the result object.
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> performTypeText(
    PageSessionConnection& connection, const foundation::Clock& clock, const BrowserPageTextInputRequest& request,
    const BrowserProgramActionApprovalRequest& approval, BrowserProgramInvocationContext& invocation);

// What was typed where, with the text's length in UTF-16 code units and never the text.
BrowserProgramJSONValue typeTextResultJSON(const BrowserPageTextInputBinding& binding,
                                           std::int64_t elapsedMilliseconds);

}  // namespace browser_provider
