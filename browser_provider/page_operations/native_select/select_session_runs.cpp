#include "browser_provider/page_operations/native_select/select_session_runs.hpp"

#include "browser_provider/page_operations/native_select/select_execution.hpp"
#include "browser_provider/page_operations/native_select/select_revalidation.hpp"
#include "browser_provider/prepared_sessions/runner/prepared_session_runner.hpp"

namespace browser_provider {

using Session = CorvaneZurireviDebuggerPageSession;

std::expected<BrowserPageSelectControlBinding, BrowserProgramFailure> runSelectControlRevalidation(
    Session& session, const BrowserPageActionElementBinding& element) {
  return runPrepared(session, [&](Session& prepared) { return revalidateSelectControl(prepared, element); });
}

std::expected<void, BrowserProgramFailure> runSelectDispatch(Session& session, const BrowserPageSelectBinding& select,
                                                             const BrowserProgramActionApprovalRequest& approval,
                                                             BrowserProgramInvocationContext& invocation) {
  return runPrepared(session, [&](Session& prepared) -> std::expected<void, BrowserProgramFailure> {
    if (auto approved = revalidateApprovedSelect(prepared, select, approval); !approved) return approved;
    // References taken before the selection no longer resolve, whatever the selection then does.
    invocation.invalidatePageState(select.element.target);
    if (auto unchanged = revalidateSelectBeforeBackgroundDispatch(prepared, select); !unchanged) return unchanged;
    return executeSelect(prepared, select, approval);
  });
}

}  // namespace browser_provider
