#pragma once
// An approved "browser.page.navigate": the URL loaded in the tab within ten seconds, in a page session of
// its own, and the navigation observed until the tab shows the new document (or moved within its own).
#include <expected>
#include <string_view>

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "browser_provider/prepared_sessions/runner/page_session_connection.hpp"
#include "browser_provider/service/targets/browser_call_targets.hpp"
#include "foundation/concurrency/clock.hpp"

namespace browser_provider {

// The result object {"status", "target", "requestedUrl", "navigation", "elapsedMilliseconds", ...}. The
// service has already matched `request` with `approved`.
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> navigatePage(
    PageSessionConnection& connection, const foundation::Clock& clock, const BrowserPageNavigationRequest& request,
    const BrowserProgramActionApprovalRequest& approved, BrowserProgramInvocationContext& invocation);

// The answer to "Page.navigate" for the main frame `frameID`: a frame id of that frame, no download, no
// error text, a well-formed loader id when there is one. Failures name `requestedURL`.
std::expected<void, BrowserProgramFailure> validateNavigateResponse(const foundation::Json& response,
                                                                   std::string_view requestedURL,
                                                                   std::string_view frameID);

}  // namespace browser_provider
