#include "browser_provider/page_operations/key_press/key_press_operation.hpp"

#include "browser_provider/element_actions/semantic_revalidation/press_revalidation.hpp"
#include "browser_provider/page_operations/key_press/key_press_dispatch.hpp"
#include "browser_provider/page_operations/key_press/press_result.hpp"
#include "browser_provider/prepared_sessions/runner/prepared_session_runner.hpp"

namespace browser_provider {

namespace {

using Session = CorvaneZurireviDebuggerPageSession;

Session pressSession(PageSessionConnection& connection, const foundation::Clock& clock,
                     const BrowserPageTarget& target) {
  return Session(connection, clock, target, CorvaneZurireviPageOperation::press, clock.now() + kKeyPressOperationTime);
}

}  // namespace

std::expected<BrowserPageActionElementBinding, BrowserProgramFailure> runPressTargetRevalidation(
    Session& session, const BrowserPageActionElementBinding& element) {
  return runPrepared(session, [&](Session& prepared) { return revalidatePressTarget(prepared, element); });
}

std::expected<void, BrowserProgramFailure> runKeyPressDispatch(Session& session, const BrowserPagePressBinding& press,
                                                               const BrowserProgramActionApprovalRequest& approval,
                                                               BrowserProgramInvocationContext& invocation) {
  return runPrepared(session,
                     [&](Session& prepared) { return dispatchKeyPress(prepared, press, approval, invocation); });
}

std::expected<BrowserPageActionElementBinding, BrowserProgramFailure> revalidatePressTargetOnPage(
    PageSessionConnection& connection, const foundation::Clock& clock, const BrowserPageActionElementBinding& element) {
  auto session = pressSession(connection, clock, element.target);
  return runPressTargetRevalidation(session, element);
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> performKeyPress(
    PageSessionConnection& connection, const foundation::Clock& clock, const BrowserPagePressBinding& press,
    const BrowserProgramActionApprovalRequest& approval, BrowserProgramInvocationContext& invocation) {
  const auto start = clock.now();
  auto session = pressSession(connection, clock, press.target);
  if (auto pressed = runKeyPressDispatch(session, press, approval, invocation); !pressed) {
    return std::unexpected(std::move(pressed.error()));
  }
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - start).count();
  return pressResultJSON(press, static_cast<std::int64_t>(elapsed));
}

}  // namespace browser_provider
