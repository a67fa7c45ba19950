#pragma once
// The approval request of a locator action names the concrete element, not the locator: the plan is
// resolved strictly in the live page, the element recorded in the invocation as a located element, and
// what the action depends on read once more (the element before a click or a press, the control of a fill
// or a selection and the options it resolves to) before the request is built around it. Nothing is sent to
// the page but reads.
#include <expected>
#include <string_view>

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/page_actions/locator_actions/locator_action_pages.hpp"
#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "foundation/concurrency/clock.hpp"

namespace browser_provider {

// For "browser.locator.click", "dblclick", "downloadMedia", "fill", "type", "press" and "selectOption";
// any other method is browserMethodUnavailable once its element was resolved and recorded. The action's own
// arguments are decoded only then.
std::expected<BrowserProgramActionApprovalRequest, BrowserProgramFailure> locatorActionApprovalRequest(
    std::string_view method, const BrowserProgramJSONValue& arguments, std::string_view programSubcallID,
    BrowserProgramInvocationContext& invocation, LocatorActionPages& pages, const foundation::Clock& clock);

}  // namespace browser_provider
