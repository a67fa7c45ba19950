#include "browser_provider/locator/queries/locator_request_evaluation.hpp"

#include <chrono>

#include "browser_provider/locator/evaluation/locator_evaluation_step.hpp"
#include "browser_provider/locator/evaluation/locator_polling.hpp"
#include "browser_provider/locator/frame_scope/verification/browser_locator_frame_verification.hpp"
#include "browser_provider/locator/resolution/frame_plan_resolution.hpp"
#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"
#include "browser_provider/prepared_sessions/runner/prepared_session_runner.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using Operation = BrowserLocatorOperation;

constexpr std::chrono::seconds kSessionGrace{2};

Failure stateNotReached(const BrowserLocatorExecutionRequest& request) {
  const std::string state = request.state ? std::string(foundation::caseName(*request.state)) : "unknown";
  return Failure::locatorResolutionFailed("browser.locator.waitFor", BrowserLocatorResolutionFailureKind::notFound,
                                          "locator did not reach requested state " + state,
                                          request.target.jsonValue());
}

}  // namespace

std::expected<BrowserProgramJSONValue, Failure> evaluateLocatorRequest(
    CorvaneZurireviDebuggerPageSession& session, const BrowserLocatorExecutionRequest& request,
    CorvaneZurireviDebuggerPageSession::TimePoint deadline) {
  const std::string method = "browser.locator." + std::string(foundation::caseName(request.operation));
  auto reference = fetchFrameTree(session);
  // A step that fails while the page goes to another document fails because of it: the document the
  // request was about is gone, whichever command noticed first.
  const auto failedStep = [&](Failure failure) {
    if (failure.innermostFailure().kind() == Failure::Case::programCancelled) return std::unexpected(failure);
    auto now = fetchFrameTree(session);
    if (now && *now != *reference) return std::unexpected(Failure::documentChanged());
    return std::unexpected(std::move(failure));
  };
  while (true) {
    if (!reference) return std::unexpected(std::move(reference.error()));
    BrowserLocatorExecutionRequest attempt = request;
    std::optional<BrowserLocatorFrameScope> scope;
    if (request.plan) {
      auto frames = resolvePlanFrames(session, request.target, method, request.plan->value, deadline);
      if (!frames) return failedStep(std::move(frames.error()));
      attempt.plan = BrowserLocatorPlan{std::move(frames->plan)};
      scope = std::move(frames->scope);
    }
    auto value = evaluateLocatorStep(session, attempt, scope, reference->frameID);
    if (!value) return failedStep(std::move(value.error()));
    auto after = fetchFrameTree(session);
    if (!after) return std::unexpected(std::move(after.error()));
    if (*after != *reference) return std::unexpected(Failure::documentChanged());
    if (scope) {
      if (auto verified = resolveTargetFrame(session, *scope); !verified) return std::unexpected(verified.error());
    }
    if (request.operation != Operation::waitFor) return std::move(*value);
    if (*value == BrowserProgramJSONValue(true)) return BrowserProgramJSONValue(foundation::JsonObject{});
    if (session.clock().now() >= deadline) return std::unexpected(stateNotReached(request));
    sleepBeforeNextAttempt(session, deadline);
    // Each attempt answers for the document it starts in: a wait goes on in the page a navigation
    // brought while it slept, and only a change during an attempt is a document change.
    reference = fetchFrameTree(session);
  }
}

std::expected<BrowserProgramJSONValue, Failure> executeLocatorRequest(PageSessionConnection& connection,
                                                                      const foundation::Clock& clock,
                                                                      const BrowserLocatorExecutionRequest& request) {
  const auto deadline = clock.now() + std::chrono::milliseconds(request.timeoutMilliseconds);
  CorvaneZurireviDebuggerPageSession session(connection, clock, request.target, CorvaneZurireviPageOperation::wait,
                                             deadline + kSessionGrace);
  return runPrepared(session, [&](CorvaneZurireviDebuggerPageSession& prepared) {
    return evaluateLocatorRequest(prepared, request, deadline);
  });
}

}  // namespace browser_provider
