#include "browser_provider/page_actions/locator_actions/locator_action_steps.hpp"

#include "browser_provider/locator/click_sequence/click_target_revalidation.hpp"
#include "browser_provider/locator/resolution/locator_element_resolution.hpp"
#include "browser_provider/prepared_sessions/runner/prepared_session_runner.hpp"

namespace browser_provider {

using Session = CorvaneZurireviDebuggerPageSession;

Session locatorReadSession(PageSessionConnection& pages, const foundation::Clock& clock,
                           const BrowserPageTarget& target, CorvaneZurireviPageOperation operation) {
  return {pages, clock, target, operation, clock.now() + kLocatorActionReadTime};
}

std::expected<BrowserPageLocatedElement, BrowserProgramFailure> resolveLocatorActionElement(
    PageSessionConnection& pages, const foundation::Clock& clock, const LocatorActionCommon& common,
    std::string_view method, const std::optional<BrowserPageMainFrame>& expectedMainFrame) {
  const auto deadline = clock.now() + std::chrono::milliseconds(common.timeoutMilliseconds);
  Session session(pages, clock, common.target, CorvaneZurireviPageOperation::wait,
                  deadline + kLocatorResolutionAllowance);
  return runPrepared(session, [&](Session& prepared) {
    return resolveLocatorElement(prepared, common.target, method, common.plan, deadline, expectedMainFrame);
  });
}

std::expected<BrowserPageActionElementBinding, BrowserProgramFailure> revalidateLocatorElementBinding(
    PageSessionConnection& pages, const foundation::Clock& clock, const BrowserPageActionElementBinding& binding) {
  auto session = locatorReadSession(pages, clock, binding.target, CorvaneZurireviPageOperation::click);
  return runPrepared(session, [&](Session& prepared) { return revalidateElementBinding(prepared, binding, false); });
}

std::expected<void, BrowserProgramFailure> requireSameLocatedSemantics(
    const BrowserPageLocatedElement& located, const BrowserPageActionElementBinding& approved,
    const BrowserProgramActionApprovalRequest& approval) {
  if (located.frameScope == approved.frameScope && located.role == approved.role && located.name == approved.name) {
    return {};
  }
  return std::unexpected(staleLocatorApproval(approval, located.target, "locator-element-semantics-changed"));
}

BrowserProgramFailure staleLocatorApproval(const BrowserProgramActionApprovalRequest& approval,
                                           const BrowserPageTarget& target, std::string reason) {
  return BrowserProgramFailure::actionApprovalStale(approval.method, approval.operationDigest, std::move(reason),
                                                    target.jsonValue());
}

std::int64_t locatorActionElapsedMilliseconds(const foundation::Clock& clock, foundation::Clock::TimePoint start) {
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - start).count();
  return elapsed < 0 ? 0 : static_cast<std::int64_t>(elapsed);
}

}  // namespace browser_provider
