#pragma once
// An approved scroll carried out: the binding checked against the live page (a change is a stale
// approval), checked once more right before input (a change is the scroll's own failure), the scroll point
// chosen, then one pointer move and one mouse wheel. Once the wheel may have reached the page its failures
// are outcomeUnknownAfterDispatch. A wheel of more than 1e9 px is refused only after the move; scroll
// elements in child frames are refused.
#include <cstdint>
#include <expected>

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/approvals/bindings/browser_page_scroll_binding.hpp"
#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"

namespace browser_provider {

struct BrowserPageScrollPreparation {
  BrowserPageScrollPoint point;
  double axisDimension = 0;
  bool pageMayHaveScrolled = false;
};

// Inside a prepared scroll session.
std::expected<BrowserPageScrollPreparation, BrowserProgramFailure> executeScroll(
    CorvaneZurireviDebuggerPageSession& session, bool accessibilityAddressed, const BrowserPageScrollBinding& binding,
    const BrowserProgramActionApprovalRequest& approval, BrowserProgramInvocationContext& invocation);

// The result object of a scroll that went through.
BrowserProgramJSONValue scrollResultJSON(const BrowserPageScrollBinding& binding, std::int64_t elapsedMilliseconds,
                                         const BrowserPageScrollPreparation& preparation);

}  // namespace browser_provider
