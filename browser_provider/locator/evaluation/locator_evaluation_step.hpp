#pragma once
// One locator evaluation: the request's page script run once in the locator world of the right frame (the
// main frame's, or the last frame of a scope) and its answer read. Queries run it in every attempt; the
// element resolution runs it for the element itself, keeping the answer as a remote object.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "browser_provider/locator/frame_scope/routing/browser_locator_frame_routing.hpp"
#include "browser_provider/locator/page_script/browser_locator_execution_request.hpp"
#include "browser_provider/values/frame_scope/browser_locator_frame_scope.hpp"

namespace browser_provider {

// The locator world of the main frame `mainFrameID`, on the tab's own session: its execution context id.
std::expected<std::int64_t, BrowserProgramFailure> createMainFrameLocatorWorld(
    CorvaneZurireviDebuggerPageSession& session, std::string_view mainFrameID);

// Where a locator script runs: a fresh locator world and the route its commands take.
struct LocatorEvaluationContext {
  std::int64_t contextID = 0;
  BrowserLocatorFrameRoute route;
};

// The last frame of `scope` (which must hold an entry), or the main frame without one.
std::expected<LocatorEvaluationContext, BrowserProgramFailure> locatorEvaluationContext(
    CorvaneZurireviDebuggerPageSession& session, const std::optional<BrowserLocatorFrameScope>& scope,
    std::string_view mainFrameID);

// Runtime.evaluate of `expression` in `context`: awaited, silent, without the console's helpers or a user
// gesture; by value, or as a remote object of `objectGroup`. The command's answer as it came.
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> sendLocatorEvaluation(
    CorvaneZurireviDebuggerPageSession& session, const std::string& expression,
    const LocatorEvaluationContext& context, std::optional<std::string_view> objectGroup = std::nullopt);

// An exception the page threw (its "text", else "locator evaluation failed"), or the answer's "result"
// object; a non-object "exceptionDetails" is no exception. Failures are pageWaitObservationInvalid.
std::expected<foundation::JsonObject, BrowserProgramFailure> readLocatorEvaluationAnswer(
    const BrowserProgramJSONValue& answer);

// The evaluated value of a by-value answer: the result's "value", null when the script completed with
// nothing.
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> readLocatorEvaluationResult(
    const BrowserProgramJSONValue& answer);

// The whole step for `request`, whose plan (if any) has no frame node at its root: world, script, evaluation
// by value and its value.
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> evaluateLocatorStep(
    CorvaneZurireviDebuggerPageSession& session, const BrowserLocatorExecutionRequest& request,
    const std::optional<BrowserLocatorFrameScope>& scope, std::string_view mainFrameID);

}  // namespace browser_provider
