#pragma once
// The page steps the locator actions' approval and execution share, each in a page session of its own
// that leases the tab's debugger for the step: the strict resolution of the plan, the re-read of an
// element binding before a click, and the semantic identity an executor requires of the element it finds
// again. They send no input.
#include <expected>
#include <optional>
#include <string_view>

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/page_actions/locator_actions/locator_action_arguments.hpp"
#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "browser_provider/page_state/element_binding/browser_page_action_element_binding.hpp"
#include "browser_provider/page_state/element_binding/browser_page_located_element.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"

namespace browser_provider {

// The time a re-read of the page has.
inline constexpr std::chrono::seconds kLocatorActionReadTime{10};
// A resolution session outlasts the resolution's own deadline by this much, for its cleanup.
inline constexpr std::chrono::seconds kLocatorResolutionAllowance{2};

// A session of `operation` on the common arguments' tab that ends `kLocatorActionReadTime` from now.
CorvaneZurireviDebuggerPageSession locatorReadSession(PageSessionConnection& pages, const foundation::Clock& clock,
                                                      const BrowserPageTarget& target,
                                                      CorvaneZurireviPageOperation operation);

// The one element the plan finds before the call's time-out, in a `wait` session; with `expectedMainFrame`
// the tab must still show that document.
std::expected<BrowserPageLocatedElement, BrowserProgramFailure> resolveLocatorActionElement(
    PageSessionConnection& pages, const foundation::Clock& clock, const LocatorActionCommon& common,
    std::string_view method, const std::optional<BrowserPageMainFrame>& expectedMainFrame = std::nullopt);

// The binding checked against the live page (its document exactly) in a `click` session.
std::expected<BrowserPageActionElementBinding, BrowserProgramFailure> revalidateLocatorElementBinding(
    PageSessionConnection& pages, const foundation::Clock& clock, const BrowserPageActionElementBinding& binding);

// The element found again means to the user what the approved one meant: the same frame, role and name
// (its node may have been rendered anew); else actionApprovalStale "locator-element-semantics-changed".
std::expected<void, BrowserProgramFailure> requireSameLocatedSemantics(
    const BrowserPageLocatedElement& located, const BrowserPageActionElementBinding& approved,
    const BrowserProgramActionApprovalRequest& approval);

// actionApprovalStale of the approved call with `reason`.
BrowserProgramFailure staleLocatorApproval(const BrowserProgramActionApprovalRequest& approval,
                                           const BrowserPageTarget& target, std::string reason);

// Whole milliseconds since `start`, never negative.
std::int64_t locatorActionElapsedMilliseconds(const foundation::Clock& clock, foundation::Clock::TimePoint start);

}  // namespace browser_provider
