#include "browser_provider/locator/checked_controls/same_locator_click_retry.hpp"

#include <string>

#include "browser_provider/locator/checked_controls/checked_control_observation.hpp"
#include "browser_provider/locator/click_sequence/element_click_sequence.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using ClickKind = BrowserPageClickFailureKind;
using TimePoint = CorvaneZurireviDebuggerPageSession::TimePoint;

BrowserPageActionElementBinding clickBindingOf(const BrowserPageLocatedElement& element) {
  return {"locator-runtime",
          "locator-runtime",
          element.target,
          element.mainFrame,
          element.accessibilityNodeID,
          element.backendDOMNodeID,
          element.role,
          element.name,
          BrowserPageActionElementResolutionKind::locator,
          element.frameScope};
}

std::expected<BrowserPageClickPoint, Failure> clickOnce(CorvaneZurireviDebuggerPageSession& session,
                                                        const SetCheckedLocatorResolver& resolve,
                                                        const BrowserPageSetCheckedBinding& binding,
                                                        const BrowserProgramActionApprovalRequest& approval,
                                                        TimePoint deadline, const ClickPause& pause) {
  auto element = resolve(session, {kSetCheckedMethod, binding.target, BrowserLocatorPlan{binding.locator}, deadline,
                                   binding.mainFrame});
  if (!element) return std::unexpected(std::move(element.error()));
  if (element->frameScope != binding.frameScope) return std::unexpected(Failure::documentChanged());
  auto control = observeCheckedControl(session, *element);
  if (!control) return std::unexpected(std::move(control.error()));
  if (!sameApprovedControlState(*control, binding.control)) {
    return std::unexpected(Failure::actionApprovalStale(approval.method, approval.operationDigest,
                                                        "locator-state-changed-before-input",
                                                        binding.target.jsonValue()));
  }
  const auto clickBinding = clickBindingOf(*element);
  return clickActionElement(session, {clickBinding, approval, binding.force, 1, pause});
}

// Waiting may cure these: the control may become enabled, visible, still or uncovered.
bool waitingMayHelp(const ClickFailurePayload& click) {
  return !click.inputDispatched && (click.kind == ClickKind::disabled || click.kind == ClickKind::notVisibleOrStable ||
                                    click.kind == ClickKind::noClickablePoint ||
                                    click.kind == ClickKind::hitTargetMismatch);
}

Failure actionabilityTimedOut(std::string evidence) {
  return Failure::pageSetCheckedFailed(BrowserPageSetCheckedFailureKind::actionabilityTimedOut, std::move(evidence),
                                       true, false);
}

}  // namespace

std::expected<BrowserPageClickPoint, Failure> retrySameLocatorClick(CorvaneZurireviDebuggerPageSession& session,
                                                                    const SetCheckedLocatorResolver& resolve,
                                                                    const BrowserPageSetCheckedBinding& binding,
                                                                    const BrowserProgramActionApprovalRequest& approval,
                                                                    TimePoint deadline, const ClickPause& pause) {
  const auto& clock = session.clock();
  while (true) {
    auto point = clickOnce(session, resolve, binding, approval, deadline, pause);
    if (point) return point;
    const Failure& failure = point.error();
    const Failure& innermost = failure.innermostFailure();
    if (innermost.kind() != Failure::Case::pageClickFailed) return point;
    if (binding.force || !waitingMayHelp(innermost.payloadAs<ClickFailurePayload>())) {
      return std::unexpected(setCheckedFailureFromClickFailure(failure));
    }
    if (clock.now() >= deadline) {
      return std::unexpected(failure.replacingInnermostFailure(
          actionabilityTimedOut("same-locator actionability timeout after " +
                                std::to_string(binding.timeoutMilliseconds) + " ms; last=" + innermost.code())));
    }
    if (pause) {
      pause(kSameLocatorRetryPause);
    } else {
      pauseOnClock(clock, kSameLocatorRetryPause);
    }
    if (clock.now() > deadline) {
      return std::unexpected(actionabilityTimedOut("same-locator actionability timeout; last=" + innermost.code()));
    }
  }
}

}  // namespace browser_provider
