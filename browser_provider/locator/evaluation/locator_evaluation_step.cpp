#include "browser_provider/locator/evaluation/locator_evaluation_step.hpp"

#include "browser_provider/locator/frame_scope/routing/frame_locator_failure.hpp"
#include "browser_provider/locator/frame_worlds/locator_isolated_world.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using foundation::JsonObject;

std::unexpected<Failure> observationInvalid(std::string evidence) {
  return std::unexpected(Failure::pageWaitObservationInvalid(std::move(evidence)));
}

}  // namespace

std::expected<std::int64_t, Failure> createMainFrameLocatorWorld(CorvaneZurireviDebuggerPageSession& session,
                                                                 std::string_view mainFrameID) {
  // "grantUniveralAccess" is the protocol's own spelling.
  const JsonObject parameters{{"frameId", std::string(mainFrameID)},
                              {"worldName", std::string(kLocatorWorldName)},
                              {"grantUniveralAccess", false}};
  auto world = session.sendCommand("Page.createIsolatedWorld", parameters);
  if (!world) return std::unexpected(std::move(world.error()));
  const auto* context = world->find("executionContextId");
  const auto id = context != nullptr ? integerValue(*context) : std::nullopt;
  if (!id || *id <= 0) return observationInvalid("locator-isolated-world-invalid");
  return *id;
}

std::expected<LocatorEvaluationContext, Failure> locatorEvaluationContext(
    CorvaneZurireviDebuggerPageSession& session, const std::optional<BrowserLocatorFrameScope>& scope,
    std::string_view mainFrameID) {
  if (!scope) {
    auto context = createMainFrameLocatorWorld(session, mainFrameID);
    if (!context) return std::unexpected(std::move(context.error()));
    return LocatorEvaluationContext{*context, std::nullopt};
  }
  if (scope->entries.empty()) return staleFrameLocator("frame-locator-empty-path");
  const auto last = scope->entries.size() - 1;
  auto route = resolveFrameRoute(session, *scope, last);
  if (!route) return std::unexpected(std::move(route.error()));
  auto context = createLocatorWorldInFrame(session, scope->entries[last].frameID, *route);
  if (!context) return std::unexpected(std::move(context.error()));
  return LocatorEvaluationContext{*context, std::move(*route)};
}

std::expected<BrowserProgramJSONValue, Failure> sendLocatorEvaluation(CorvaneZurireviDebuggerPageSession& session,
                                                                     const std::string& expression,
                                                                     const LocatorEvaluationContext& context,
                                                                     std::optional<std::string_view> objectGroup) {
  JsonObject parameters{{"expression", expression},
                        {"contextId", context.contextID},
                        {"returnByValue", !objectGroup.has_value()},
                        {"awaitPromise", true},
                        {"includeCommandLineAPI", false},
                        {"silent", true},
                        {"userGesture", false}};
  if (objectGroup) parameters.emplace("objectGroup", std::string(*objectGroup));
  return session.sendCommand("Runtime.evaluate", parameters, std::nullopt, {}, context.route);
}

std::expected<JsonObject, Failure> readLocatorEvaluationAnswer(const BrowserProgramJSONValue& answer) {
  const auto* members = answer.ifObject();
  if (members == nullptr || members->empty()) return observationInvalid("locator-runtime-result-invalid");
  if (const auto* exception = foundation::findMember(*members, "exceptionDetails");
      exception != nullptr && exception->ifObject() != nullptr) {
    const auto* text = exception->findString("text");
    return observationInvalid(text != nullptr ? *text : "locator evaluation failed");
  }
  const auto* result = foundation::findMember(*members, "result");
  if (result == nullptr || result->ifObject() == nullptr) return observationInvalid("locator-runtime-result-invalid");
  return *result->ifObject();
}

std::expected<BrowserProgramJSONValue, Failure> readLocatorEvaluationResult(const BrowserProgramJSONValue& answer) {
  auto result = readLocatorEvaluationAnswer(answer);
  if (!result) return std::unexpected(std::move(result.error()));
  const auto* value = foundation::findMember(*result, "value");
  return value != nullptr ? BrowserProgramJSONValue(*value) : BrowserProgramJSONValue();
}

std::expected<BrowserProgramJSONValue, Failure> evaluateLocatorStep(CorvaneZurireviDebuggerPageSession& session,
                                                                   const BrowserLocatorExecutionRequest& request,
                                                                   const std::optional<BrowserLocatorFrameScope>& scope,
                                                                   std::string_view mainFrameID) {
  auto context = locatorEvaluationContext(session, scope, mainFrameID);
  if (!context) return std::unexpected(std::move(context.error()));
  auto expression = request.pageExpression();
  if (!expression) return std::unexpected(std::move(expression.error()));
  auto answer = sendLocatorEvaluation(session, *expression, *context);
  if (!answer) return std::unexpected(std::move(answer.error()));
  return readLocatorEvaluationResult(*answer);
}

}  // namespace browser_provider
