#pragma once
// Checks of an approved element binding against the live page before a click touches it: the same top
// document, a frame path that still resolves, and for an element taken from a snapshot the same
// accessibility node (id, role, name), not disabled. Two mappings turn what they find into the failures
// the click's caller reports: once before the page state is invalidated, once just before the click.
#include <expected>

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/locator/element_binding_frame/element_binding_frame.hpp"
#include "browser_provider/locator/click_sequence/click_accessibility_node.hpp"
#include "browser_provider/page_state/element_binding/browser_page_action_element_binding.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"

namespace browser_provider {

// With `refreshMainFrame`, only the main frame's id and loader must match and the binding takes the live url
// (a same-document navigation keeps the element); otherwise `verifyElementBindingFrame`. Snapshot bindings
// also pass the semantic identity check.
std::expected<BrowserPageActionElementBinding, BrowserProgramFailure> revalidateElementBinding(
    CorvaneZurireviDebuggerPageSession& session, const BrowserPageActionElementBinding& binding,
    bool refreshMainFrame);

// The element's accessibility node, read on its frame's route, has the binding's id, role and name.
std::expected<BrowserPageClickAXElement, BrowserProgramFailure> verifyClickElementSemanticIdentity(
    CorvaneZurireviDebuggerPageSession& session, const BrowserPageActionElementBinding& binding);

// Before the page state is invalidated: a changed element is a stale approval; click failures, a
// cancellation and an unknown outcome pass as they are.
std::expected<void, BrowserProgramFailure> revalidateClickTarget(CorvaneZurireviDebuggerPageSession& session,
                                                                 const BrowserPageActionElementBinding& binding,
                                                                 const BrowserProgramActionApprovalRequest& approval);

// Just before the click: a changed element is a click failure before any input.
std::expected<void, BrowserProgramFailure> revalidateClickTargetBeforeBackgroundDispatch(
    CorvaneZurireviDebuggerPageSession& session, const BrowserPageActionElementBinding& binding);

}  // namespace browser_provider
