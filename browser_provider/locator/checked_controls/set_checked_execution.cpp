#include "browser_provider/locator/checked_controls/set_checked_execution.hpp"

#include "browser_provider/locator/checked_controls/checked_control_observation.hpp"
#include "browser_provider/prepared_sessions/runner/prepared_session_runner.hpp"
#include "browser_provider/values/failure/step_failure.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using foundation::JsonArray;
using foundation::JsonObject;
using Session = CorvaneZurireviDebuggerPageSession;

bool approvedFor(const BrowserPageSetCheckedBinding& binding, const BrowserPageSetCheckedRequest& request) {
  return binding.target.browserInstanceID == request.target.browserInstanceID &&
         binding.target.connectionID == request.target.connectionID && binding.target.tabID == request.target.tabID &&
         isEqual(binding.locator, request.locator) && binding.checked == request.checked &&
         binding.force == request.force && binding.timeoutMilliseconds == request.timeoutMilliseconds;
}

struct SetCheckedOutcome {
  BrowserPageLocatedElement element;
  BrowserPageCheckedControlBinding control;
  BrowserPageClickPoint point;
};

// After the click: the control, found again in the same frame, must show the requested state.
std::expected<SetCheckedObservedTarget, Failure> verifyClickedControl(
    Session& session, const SetCheckedLocatorResolver& resolve, const BrowserPageSetCheckedBinding& binding,
    const BrowserProgramActionApprovalRequest& approval, Session::TimePoint deadline) {
  auto observed = [&]() -> std::expected<SetCheckedObservedTarget, Failure> {
    auto element = resolve(session, {kSetCheckedMethod, binding.target, BrowserLocatorPlan{binding.locator},
                                     deadline, binding.mainFrame});
    if (!element) return std::unexpected(std::move(element.error()));
    if (element->frameScope != binding.frameScope) return std::unexpected(Failure::documentChanged());
    auto control = observeCheckedControl(session, *element);
    if (!control) return std::unexpected(std::move(control.error()));
    return SetCheckedObservedTarget{std::move(*element), std::move(*control)};
  }();
  if (!observed) {
    if (passesStepFailureUnchanged(observed.error())) return observed;
    return std::unexpected(Failure::outcomeUnknownAfterDispatch(
        approval.method, approval.operationDigest, "checked-state verification: " + observed.error().code(),
        binding.target.jsonValue()));
  }
  if (observed->control.checked != binding.checked) {
    return std::unexpected(
        Failure::pageSetCheckedFailed(BrowserPageSetCheckedFailureKind::checkedStateVerificationFailed,
                                      "one click did not produce the requested checked state", true, true));
  }
  return observed;
}

std::expected<SetCheckedOutcome, Failure> runSetChecked(Session& session, const SetCheckedLocatorResolver& resolve,
                                                        const BrowserPageSetCheckedBinding& binding,
                                                        const BrowserProgramActionApprovalRequest& approval,
                                                        BrowserProgramInvocationContext& invocation,
                                                        const ClickPause& pause) {
  return runPrepared(session, [&](Session& prepared) -> std::expected<SetCheckedOutcome, Failure> {
    const auto deadline = prepared.clock().now() + std::chrono::milliseconds(binding.timeoutMilliseconds);
    if (auto approved = revalidateSetCheckedTarget(prepared, resolve, binding, approval, deadline); !approved) {
      return std::unexpected(std::move(approved.error()));
    }
    // References taken before the click no longer resolve, whatever the click then does.
    invocation.invalidatePageState(binding.target);
    if (auto unchanged = revalidateSetCheckedTargetBeforeBackgroundDispatch(prepared, resolve, binding, deadline);
        !unchanged) {
      return std::unexpected(std::move(unchanged.error()));
    }
    auto point = retrySameLocatorClick(prepared, resolve, binding, approval, deadline, pause);
    if (!point) return std::unexpected(std::move(point.error()));
    auto verified = verifyClickedControl(prepared, resolve, binding, approval, deadline);
    if (!verified) return std::unexpected(std::move(verified.error()));
    return SetCheckedOutcome{std::move(verified->element), std::move(verified->control), *point};
  });
}

std::int64_t millisecondsSince(const foundation::Clock& clock, foundation::Clock::TimePoint start) {
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - start).count();
  return elapsed < 0 ? 0 : static_cast<std::int64_t>(elapsed);
}

}  // namespace

Session makeSetCheckedSession(PageSessionConnection& connection, const foundation::Clock& clock,
                              const BrowserPageSetCheckedRequest& request) {
  return {connection, clock, request.target, CorvaneZurireviPageOperation::setChecked,
          clock.now() + std::chrono::milliseconds(request.timeoutMilliseconds) + kSetCheckedSessionAllowance};
}

std::expected<BrowserPageSetCheckedBinding, Failure> prepareSetCheckedApproval(
    PageSessionConnection& connection, const foundation::Clock& clock, const SetCheckedLocatorResolver& resolve,
    const BrowserPageSetCheckedRequest& request) {
  auto session = makeSetCheckedSession(connection, clock, request);
  return runPrepared(session, [&](Session& prepared) { return prepareSetCheckedBinding(prepared, resolve, request); });
}

std::expected<BrowserProgramJSONValue, Failure> executeLocatorSetChecked(
    PageSessionConnection& connection, const foundation::Clock& clock, const SetCheckedLocatorResolver& resolve,
    const BrowserPageSetCheckedRequest& request, const BrowserProgramActionApprovalRequest& approval,
    BrowserProgramInvocationContext& invocation, const ClickPause& pause) {
  const auto* binding = approval.setCheckedBinding();
  if (binding == nullptr || !approvedFor(*binding, request)) {
    return std::unexpected(
        Failure::workerProtocolViolation("locator.setChecked approved binding does not match request"));
  }
  const auto start = clock.now();
  auto session = makeSetCheckedSession(connection, clock, request);
  auto outcome = runSetChecked(session, resolve, *binding, approval, invocation, pause);
  if (!outcome) return std::unexpected(std::move(outcome.error()));
  return setCheckedResultJSON(*binding, outcome->element, outcome->control, outcome->point, true,
                              millisecondsSince(clock, start));
}

std::expected<BrowserProgramJSONValue, Failure> confirmLocatorSetCheckedNoOp(
    PageSessionConnection& connection, const foundation::Clock& clock, const SetCheckedLocatorResolver& resolve,
    const BrowserPageSetCheckedBinding& binding) {
  const BrowserPageSetCheckedRequest request{binding.target, binding.locator, binding.checked, binding.force,
                                             binding.timeoutMilliseconds};
  auto session = makeSetCheckedSession(connection, clock, request);
  auto confirmed =
      runPrepared(session, [&](Session& prepared) { return verifySetCheckedNoOp(prepared, resolve, binding); });
  if (!confirmed) return std::unexpected(std::move(confirmed.error()));
  return setCheckedResultJSON(binding, confirmed->element, confirmed->control, std::nullopt, false, 0);
}

BrowserProgramJSONValue setCheckedResultJSON(const BrowserPageSetCheckedBinding& binding,
                                             const BrowserPageLocatedElement& element,
                                             const BrowserPageCheckedControlBinding& observed,
                                             const std::optional<BrowserPageClickPoint>& point, bool performed,
                                             std::int64_t elapsedMilliseconds) {
  const JsonArray events =
      performed ? JsonArray{"mouseMoved", "mousePressed", "mouseReleased"} : JsonArray{};
  return JsonObject{
      {"status", "succeeded"},
      {"target", binding.target.jsonValue()},
      {"operation", "setChecked"},
      {"performed", performed},
      {"sourceDocument", binding.mainFrame.jsonValue()},
      {"locator", binding.locator},
      {"matchedElement", JsonObject{{"role", element.role}, {"name", element.name}}},
      {"control", JsonObject{{"kind", foundation::caseName(observed.kind)},
                             {"previousChecked", binding.control.checked},
                             {"checked", observed.checked},
                             {"rawChecked", observed.rawChecked},
                             {"nativeIndeterminate", observed.nativeIndeterminate}}},
      {"options", JsonObject{{"force", binding.force}, {"timeoutMilliseconds", binding.timeoutMilliseconds}}},
      {"point", point ? foundation::Json(JsonObject{{"x", point->x}, {"y", point->y}}) : foundation::Json()},
      {"input", JsonObject{{"tabActivation", "notDispatched"},
                           {"button", "left"},
                           {"clickCount", performed ? 1 : 0},
                           {"events", events}}},
      {"referencesInvalidated", performed},
      {"elapsedMilliseconds", elapsedMilliseconds < 0 ? 0 : elapsedMilliseconds},
      {"contentTrust", "untrustedBrowserContent"},
      {"uncertainty", JsonArray{}},
      {"availableNextSteps", JsonArray{"browser.page.inspect", "browser.page.getByRole", "browser.page.screenshot"}},
      {"decisionRequired", false},
  };
}

}  // namespace browser_provider
