#include "browser_provider/locator/checked_controls/set_checked_guards.hpp"

#include <chrono>
#include <string>

#include "browser_provider/locator/checked_controls/checked_control_observation.hpp"
#include "browser_provider/locator/element_objects/element_object_primitives.hpp"
#include "browser_provider/values/failure/step_failure.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using Kind = BrowserPageSetCheckedFailureKind;
using TimePoint = CorvaneZurireviDebuggerPageSession::TimePoint;

TimePoint deadlineAfter(const CorvaneZurireviDebuggerPageSession& session, std::int64_t milliseconds) {
  return session.clock().now() + std::chrono::milliseconds(milliseconds);
}

std::expected<BrowserPageLocatedElement, Failure> resolveAgain(CorvaneZurireviDebuggerPageSession& session,
                                                               const SetCheckedLocatorResolver& resolve,
                                                               const BrowserPageSetCheckedBinding& binding,
                                                               TimePoint deadline) {
  auto element = resolve(session, {kSetCheckedMethod, binding.target, BrowserLocatorPlan{binding.locator}, deadline,
                                   binding.mainFrame});
  if (!element) return element;
  if (element->frameScope != binding.frameScope) return std::unexpected(Failure::documentChanged());
  return element;
}

// The body both re-checks share; a changed state is a stale reference with `changedReason`.
std::expected<BrowserPageLocatedElement, Failure> recheckTarget(CorvaneZurireviDebuggerPageSession& session,
                                                                const SetCheckedLocatorResolver& resolve,
                                                                const BrowserPageSetCheckedBinding& binding,
                                                                TimePoint deadline, std::string changedReason) {
  auto element = resolveAgain(session, resolve, binding, deadline);
  if (!element) return element;
  auto control = observeCheckedControl(session, *element);
  if (!control) return std::unexpected(std::move(control.error()));
  if (!sameApprovedControlState(*control, binding.control)) {
    return std::unexpected(Failure::stalePageReference(std::move(changedReason)));
  }
  return element;
}

}  // namespace

bool sameApprovedControlState(const BrowserPageCheckedControlBinding& a, const BrowserPageCheckedControlBinding& b) {
  return a.kind == b.kind && a.checked == b.checked && a.rawChecked == b.rawChecked &&
         a.nativeIndeterminate == b.nativeIndeterminate;
}

std::expected<BrowserPageSetCheckedBinding, Failure> prepareSetCheckedBinding(
    CorvaneZurireviDebuggerPageSession& session, const SetCheckedLocatorResolver& resolve,
    const BrowserPageSetCheckedRequest& request) {
  const auto deadline = deadlineAfter(session, request.timeoutMilliseconds);
  auto element =
      resolve(session, {kSetCheckedMethod, request.target, BrowserLocatorPlan{request.locator}, deadline, {}});
  if (!element) return std::unexpected(std::move(element.error()));
  auto control = observeCheckedControl(session, *element);
  if (!control) return std::unexpected(std::move(control.error()));
  if (control->checked && isNativeRadio(control->kind) && !request.checked) {
    return std::unexpected(Failure::pageSetCheckedFailed(Kind::cannotUncheckRadio,
                                                         std::string(kCannotUncheckRadioEvidence), false, false));
  }
  return BrowserPageSetCheckedBinding{
      .frameScope = element->frameScope,
      .target = request.target,
      .locator = request.locator,
      .mainFrame = element->mainFrame,
      .matchedRole = element->role,
      .matchedName = element->name,
      .control = std::move(*control),
      .checked = request.checked,
      .force = request.force,
      .timeoutMilliseconds = request.timeoutMilliseconds,
  };
}

std::expected<SetCheckedObservedTarget, Failure> verifySetCheckedNoOp(CorvaneZurireviDebuggerPageSession& session,
                                                                      const SetCheckedLocatorResolver& resolve,
                                                                      const BrowserPageSetCheckedBinding& binding) {
  auto element = resolveAgain(session, resolve, binding, deadlineAfter(session, binding.timeoutMilliseconds));
  if (!element) return std::unexpected(std::move(element.error()));
  auto control = observeCheckedControl(session, *element);
  if (!control) return std::unexpected(std::move(control.error()));
  if (control->checked != binding.checked) {
    return std::unexpected(Failure::pageSetCheckedFailed(Kind::checkedStateChangedBeforeDispatch,
                                                         "checked state changed after the no-op preflight", false,
                                                         false));
  }
  return SetCheckedObservedTarget{std::move(*element), std::move(*control)};
}

std::expected<BrowserPageLocatedElement, Failure> revalidateSetCheckedTarget(
    CorvaneZurireviDebuggerPageSession& session, const SetCheckedLocatorResolver& resolve,
    const BrowserPageSetCheckedBinding& binding, const BrowserProgramActionApprovalRequest& approval,
    TimePoint deadline) {
  auto element = recheckTarget(session, resolve, binding, deadline, "set-checked-locator-state-changed");
  if (element) return element;
  const auto& failure = element.error();
  return std::unexpected(replaceStepFailure(
      failure, Failure::actionApprovalStale(approval.method, approval.operationDigest,
                                            failure.innermostFailure().code(), binding.target.jsonValue())));
}

std::expected<BrowserPageLocatedElement, Failure> revalidateSetCheckedTargetBeforeBackgroundDispatch(
    CorvaneZurireviDebuggerPageSession& session, const SetCheckedLocatorResolver& resolve,
    const BrowserPageSetCheckedBinding& binding, TimePoint deadline) {
  auto element =
      recheckTarget(session, resolve, binding, deadline, "set-checked-locator-changed-before-background-dispatch");
  if (element) return element;
  const auto& failure = element.error();
  return std::unexpected(replaceStepFailure(
      failure, Failure::pageSetCheckedFailed(Kind::targetChangedBeforeDispatch, failure.innermostFailure().code(),
                                             false, false)));
}

Failure setCheckedFailureFromClickFailure(const Failure& failure) {
  const auto& innermost = failure.innermostFailure();
  if (innermost.kind() != Failure::Case::pageClickFailed) return failure;
  const auto& click = innermost.payloadAs<ClickFailurePayload>();
  const auto kind = foundation::caseFromName<Kind>(foundation::caseName(click.kind));
  if (!kind) return failure;
  return failure.replacingInnermostFailure(
      Failure::pageSetCheckedFailed(*kind, click.evidence, click.scrolled, click.inputDispatched));
}

}  // namespace browser_provider
