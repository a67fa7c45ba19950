#pragma once
// What a point click is handed inside its page session: the program's request with the approval it was
// granted, and the check run before each mouse event. The page operations' clicker takes them, and the
// locator hands them over for the clicks at DOM references.
#include <expected>
#include <functional>

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/approvals/bindings/browser_page_pointer_binding.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"

namespace browser_provider {

// What a producer hands the clicker: the program's request and the approval it was granted.
struct ProducedPointerClick {
  BrowserPagePointerClickRequest request;
  BrowserProgramActionApprovalRequest approval;
};
using PointerClickProducer =
    std::function<std::expected<ProducedPointerClick, BrowserProgramFailure>(CorvaneZurireviDebuggerPageSession&)>;
// Run before each mouse event; a failure stops the click there.
using PointerClickEventCheck =
    std::function<std::expected<void, BrowserProgramFailure>(CorvaneZurireviDebuggerPageSession&)>;

}  // namespace browser_provider
