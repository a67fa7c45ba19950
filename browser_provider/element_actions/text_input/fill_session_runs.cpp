#include "browser_provider/element_actions/text_input/fill_session_runs.hpp"

#include "browser_provider/element_actions/semantic_revalidation/fill_revalidation.hpp"
#include "browser_provider/element_actions/text_input/fill_executors.hpp"
#include "browser_provider/prepared_sessions/runner/prepared_session_runner.hpp"

namespace browser_provider {

using Session = CorvaneZurireviDebuggerPageSession;

std::expected<BrowserPageFillControlBinding, BrowserProgramFailure> runFillControlRevalidation(
    Session& session, const BrowserPageActionElementBinding& element) {
  return runPrepared(session, [&](Session& prepared) { return revalidateFillControl(prepared, element); });
}

std::expected<void, BrowserProgramFailure> runFillDispatch(Session& session, const BrowserPageFillBinding& fill,
                                                           const BrowserProgramActionApprovalRequest& approval,
                                                           BrowserProgramInvocationContext& invocation) {
  return runPrepared(session, [&](Session& prepared) -> std::expected<void, BrowserProgramFailure> {
    if (auto approved = revalidateApprovedFill(prepared, fill, approval); !approved) return approved;
    // References taken before the input no longer resolve, whatever the input then does.
    invocation.invalidatePageState(fill.element.target);
    if (auto unchanged = revalidateFillBeforeBackgroundDispatch(prepared, fill); !unchanged) return unchanged;
    return fill.mode == BrowserPageFillMode::append ? executeType(prepared, fill, approval)
                                                    : executeFill(prepared, fill, approval);
  });
}

}  // namespace browser_provider
