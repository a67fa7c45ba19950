#pragma once
// An approved "browser.page.fill", "browser.locator.fill" or "browser.locator.type" carried out in a page
// session of its own: the approval must be the request's, the fill runs through its dispatch run, and the
// result object reports it.
#include <expected>

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/approvals/bindings/browser_page_fill_binding.hpp"
#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "browser_provider/prepared_sessions/runner/page_session_connection.hpp"
#include "foundation/concurrency/clock.hpp"

namespace browser_provider {

// The time a fill or type has from its start.
inline constexpr std::chrono::seconds kTextInputOperationTime{10};

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> executeLocatorTextInput(
    PageSessionConnection& connection, const foundation::Clock& clock, const BrowserPageFillRequest& request,
    const BrowserProgramActionApprovalRequest& approval, BrowserProgramInvocationContext& invocation);

}  // namespace browser_provider
