#pragma once
// The approved locator actions carried out. Between approval and execution the page may have changed, so
// an executor never acts on the element recorded at approval: it proves the approval belongs to this very
// call, resolves the plan again in the approved document, requires the element found to mean the same to
// the user (frame, role and name), records it afresh, re-reads what the action depends on and only then
// acts. A change is actionApprovalStale naming what changed; no input is sent before the action's step.
#include <expected>
#include <span>
#include <string_view>

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/page_actions/locator_actions/locator_action_pages.hpp"
#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "foundation/concurrency/clock.hpp"
#include "browser_provider/page_waiters/downloads/browser_download_waiter.hpp"

namespace browser_provider {

// "browser.locator.click" (one click) and "browser.locator.dblclick" (a double click).
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> executeApprovedLocatorClick(
    std::string_view method, const BrowserProgramJSONValue& arguments,
    const BrowserProgramActionApprovalRequest* approved, BrowserProgramInvocationContext& invocation,
    LocatorActionPages& pages, const foundation::Clock& clock);

// "browser.locator.fill" (replaces the control's content) and "browser.locator.type" (appends to it).
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> executeApprovedLocatorTextInput(
    std::string_view method, const BrowserProgramJSONValue& arguments,
    const BrowserProgramActionApprovalRequest* approved, BrowserProgramInvocationContext& invocation,
    LocatorActionPages& pages, const foundation::Clock& clock);

// "browser.locator.press": the key (with Shift when approved) to the element, focused first. `method` is
// the call's, "browser.locator.press".
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> executeApprovedLocatorPress(
    std::string_view method, const BrowserProgramJSONValue& arguments,
    const BrowserProgramActionApprovalRequest* approved, BrowserProgramInvocationContext& invocation,
    LocatorActionPages& pages, const foundation::Clock& clock);

// "browser.locator.selectOption": the approved options selected, once the control, its options and what
// the request resolves to are as approved.
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> executeApprovedLocatorSelectOption(
    std::string_view method, const BrowserProgramJSONValue& arguments,
    const BrowserProgramActionApprovalRequest* approved, BrowserProgramInvocationContext& invocation,
    LocatorActionPages& pages, const foundation::Clock& clock);

// "browser.locator.downloadMedia": the element is found again and held to the approved one inside the
// download's own session. `observations` are the pending download waits the download may finish; those of
// this invocation and tab are bound, in the order given.
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> executeApprovedLocatorDownloadMedia(
    const BrowserProgramJSONValue& arguments, const BrowserProgramActionApprovalRequest* approved,
    BrowserProgramInvocationContext& invocation, LocatorActionPages& pages, const foundation::Clock& clock,
    std::span<CorvaneZurireviBrowserDownloadWaiter* const> observations);

}  // namespace browser_provider
