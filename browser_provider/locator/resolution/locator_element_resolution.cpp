#include "browser_provider/locator/resolution/locator_element_resolution.hpp"

#include <algorithm>
#include <chrono>

#include "browser_provider/locator/evaluation/locator_evaluation_step.hpp"
#include "browser_provider/locator/evaluation/locator_polling.hpp"
#include "browser_provider/locator/frame_scope/routing/frame_locator_failure.hpp"
#include "browser_provider/locator/frame_scope/verification/browser_locator_frame_verification.hpp"
#include "browser_provider/locator/identity/locator_accessibility_identity.hpp"
#include "browser_provider/locator/resolution/frame_plan_resolution.hpp"
#include "browser_provider/locator/resolution/located_element_object.hpp"
#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"
#include "browser_provider/values/failure/step_failure.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using Kind = BrowserLocatorResolutionFailureKind;
using TimePoint = CorvaneZurireviDebuggerPageSession::TimePoint;
using foundation::JsonObject;

// The object group of the remote objects one resolution attempt holds.
constexpr std::string_view kResolutionObjectGroup = "corvane-talvo-locator-resolution";

std::int64_t millisecondsLeft(const CorvaneZurireviDebuggerPageSession& session, TimePoint deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - session.clock().now());
  return std::max<std::int64_t>(left.count(), 1);
}

BrowserLocatorExecutionRequest resolveRequest(const BrowserPageTarget& target, const BrowserLocatorPlan& plan,
                                              std::int64_t timeoutMilliseconds) {
  BrowserLocatorExecutionRequest request;
  request.target = target;
  request.plan = plan;
  request.operation = BrowserLocatorOperation::resolve;
  request.timeoutMilliseconds = timeoutMilliseconds;
  return request;
}

struct Attempt {
  CorvaneZurireviDebuggerPageSession& session;
  const BrowserPageTarget& target;
  std::string_view method;
  const BrowserLocatorPlan& plan;
  TimePoint deadline;
  const std::optional<BrowserLocatorFrameScope>& scope;

  Failure failure(Kind kind, std::string evidence) const {
    return Failure::locatorResolutionFailed(std::string(method), kind, std::move(evidence), target.jsonValue());
  }

  // The located element, none when the page found nothing.
  std::expected<std::optional<BrowserPageLocatedElement>, Failure> run(const BrowserPageMainFrame& mainFrame) const {
    if (scope) {
      if (auto verified = resolveTargetFrame(session, *scope); !verified) return std::unexpected(verified.error());
    }
    auto context = locatorEvaluationContext(session, scope, mainFrame.frameID);
    if (!context) return std::unexpected(std::move(context.error()));
    auto expression = resolveRequest(target, plan, millisecondsLeft(session, deadline)).pageExpression();
    if (!expression) return std::unexpected(std::move(expression.error()));
    auto answer = sendLocatorEvaluation(session, *expression, *context, kResolutionObjectGroup);
    if (!answer) return std::unexpected(std::move(answer.error()));
    auto result = readLocatorEvaluationAnswer(*answer);
    if (!result) return std::unexpected(locatorReadFailure(result.error(), method, target));
    auto element = readLocatedElementObject(session, *result, context->route, method, target);
    if (!element) return std::unexpected(std::move(element.error()));
    if (!*element) return std::nullopt;

    auto tree = session.sendCommand(
        "Accessibility.getPartialAXTree",
        JsonObject{{"backendNodeId", (*element)->backendNodeID}, {"fetchRelatives", false}}, std::nullopt, {},
        context->route);
    if (!tree) return std::unexpected(std::move(tree.error()));
    auto identity = readLocatorAccessibilityIdentity(*tree, (*element)->backendNodeID, method, (*element)->role,
                                                     (*element)->name, target.jsonValue());
    if (!identity) return std::unexpected(std::move(identity.error()));

    auto after = fetchFrameTree(session);
    if (!after) return std::unexpected(std::move(after.error()));
    if (*after != mainFrame) return std::unexpected(Failure::documentChanged());
    if (scope) {
      if (auto verified = resolveTargetFrame(session, *scope); !verified) return std::unexpected(verified.error());
    }
    return BrowserPageLocatedElement{target,        mainFrame,     std::move(identity->accessibilityNodeID),
                                     (*element)->backendNodeID, std::move(identity->role), std::move(identity->name),
                                     scope};
  }
};

}  // namespace

Failure locatorReadFailure(const Failure& failure, std::string_view method, const BrowserPageTarget& target) {
  if (passesStepFailureUnchanged(failure)) return failure;
  const auto details = failure.detailsJSON();
  const auto* evidence = details.findString("evidence");
  const bool strict = failure.code().find("pageWaitObservationInvalid") != std::string::npos && evidence != nullptr &&
                      evidence->find("strict locator resolved") != std::string::npos;
  const auto replacement =
      strict ? Failure::locatorResolutionFailed(std::string(method), Kind::strictMatchViolation,
                                                "locator resolved to multiple elements", target.jsonValue())
             : Failure::locatorResolutionFailed(std::string(method), Kind::observationInvalid, failure.code(),
                                                target.jsonValue());
  return failure.replacingInnermostFailure(replacement);
}

std::expected<BrowserPageLocatedElement, Failure> resolveLocatorElement(
    CorvaneZurireviDebuggerPageSession& session, const BrowserPageTarget& target, std::string_view method,
    const BrowserLocatorPlan& plan, TimePoint deadline, const std::optional<BrowserPageMainFrame>& expectedMainFrame,
    const std::optional<BrowserLocatorFrameScope>& scope) {
  if (scope && scope->entries.empty()) return staleFrameLocator("frame-locator-empty-path");
  BrowserLocatorPlanFrames split{plan.value, scope};
  if (!scope) {
    auto frames = resolvePlanFrames(session, target, method, plan.value, deadline);
    if (!frames) return std::unexpected(std::move(frames.error()));
    split = std::move(*frames);
  }
  const BrowserLocatorPlan evaluated{split.plan};
  const Attempt attempt{session, target, method, evaluated, deadline, split.scope};
  auto mainFrame = fetchFrameTree(session);
  while (true) {
    if (!mainFrame) return std::unexpected(std::move(mainFrame.error()));
    if (expectedMainFrame && *expectedMainFrame != *mainFrame) return std::unexpected(Failure::documentChanged());
    auto located = attempt.run(*mainFrame);
    if (!located) return std::unexpected(std::move(located.error()));
    if (*located) return std::move(**located);
    if (session.clock().now() >= deadline) {
      return std::unexpected(attempt.failure(Kind::notFound, "locator matched no element before timeout"));
    }
    sleepBeforeNextAttempt(session, deadline);
    mainFrame = fetchFrameTree(session);
  }
}

}  // namespace browser_provider
