#include "browser_provider/locator/element_objects/element_object_primitives.hpp"

#include <exception>

#include "browser_provider/locator/frame_scope/routing/frame_locator_failure.hpp"
#include "browser_provider/locator/frame_scope/verification/browser_locator_frame_verification.hpp"
#include "browser_provider/locator/frame_worlds/locator_isolated_world.hpp"
#include "browser_provider/values/failure/step_failure.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using Step = ElementObjectStep;
using foundation::JsonObject;

constexpr std::string_view kTopLevelTest = "!!view && view === view.top";
constexpr std::string_view kFrameTest = "!!view && document === globalThis.document";
constexpr std::string_view kNotTopLevelTest = "view !== view.top";
constexpr std::string_view kNotFrameTest = "document !== globalThis.document";

bool isEmptyObject(const BrowserProgramJSONValue& value) {
  return value.ifObject() != nullptr && value.ifObject()->empty();
}

std::string replacedAll(std::string text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The element's frame scope as the instance takes it: none for an instance without frame scopes.
const BrowserLocatorFrameScope* effectiveScope(const ElementObjectInstance& instance,
                                               const std::optional<BrowserLocatorFrameScope>& scope) {
  return instance.supportsFrameScope && scope ? &*scope : nullptr;
}

std::expected<void, Failure> dispatchFocus(CorvaneZurireviDebuggerPageSession& session,
                                           const ElementObjectInstance& instance, std::int64_t backendNodeID,
                                           const std::optional<BrowserLocatorFrameScope>& frameScope,
                                           const ElementObject& element) {
  JsonObject parameters{{"backendNodeId", backendNodeID}};
  if (const auto* scope = effectiveScope(instance, frameScope)) {
    if (scope->entries.empty()) return staleFrameLocator("frame-locator-empty-path");
    if (auto live = resolveTargetFrame(session, *scope); !live) return std::unexpected(std::move(live.error()));
    parameters = JsonObject{{"objectId", element.objectID}};
  }
  auto answer = session.sendCommand("DOM.focus", parameters, std::nullopt, {}, element.route);
  if (!answer) return std::unexpected(std::move(answer.error()));
  if (!isEmptyObject(*answer))
    return std::unexpected(Failure::zurireviResponseInvalid("DOM.focus", instance.focusResponseEvidence));
  return {};
}

}  // namespace

std::expected<ElementObject, Failure> resolveElementObject(CorvaneZurireviDebuggerPageSession& session,
                                                           const ElementObjectInstance& instance,
                                                           std::int64_t backendNodeID,
                                                           const std::optional<BrowserLocatorFrameScope>& scope) {
  ElementObject element;
  JsonObject parameters{{"backendNodeId", backendNodeID}};
  if (const auto* frames = effectiveScope(instance, scope)) {
    if (frames->entries.empty()) return staleFrameLocator("frame-locator-empty-path");
    auto route = resolveFrameRoute(session, *frames, frames->entries.size() - 1);
    if (!route) return std::unexpected(std::move(route.error()));
    if (auto live = resolveTargetFrame(session, *frames); !live) return std::unexpected(std::move(live.error()));
    auto context = createLocatorIsolatedWorld(session, *frames);
    if (!context) return std::unexpected(std::move(context.error()));
    parameters.emplace("executionContextId", *context);
    element.route = std::move(*route);
    element.frameScoped = true;
  }
  auto answer = session.sendCommand("DOM.resolveNode", parameters, std::nullopt, {}, element.route);
  if (!answer) return std::unexpected(std::move(answer.error()));
  const auto* object = answer->find("object");
  const auto* objectID = object != nullptr && object->ifObject() != nullptr ? object->findString("objectId") : nullptr;
  if (objectID == nullptr || objectID->empty() || objectID->size() > kElementObjectIDMaximumBytes) {
    return std::unexpected(instance.failure(Step::resolution, "DOM.resolveNode object invalid"));
  }
  element.objectID = *objectID;
  return element;
}

std::string adaptElementScript(std::string_view script, bool frameScoped) {
  if (!frameScoped) return std::string(script);
  return replacedAll(replacedAll(std::string(script), kTopLevelTest, kFrameTest), kNotTopLevelTest, kNotFrameTest);
}

std::expected<BrowserProgramJSONValue, Failure> callElementScript(CorvaneZurireviDebuggerPageSession& session,
                                                                  const ElementObject& element,
                                                                  const ElementScriptCall& call) {
  JsonObject parameters{{"objectId", element.objectID},
                        {"functionDeclaration", adaptElementScript(call.script, element.frameScoped)},
                        {"returnByValue", true},
                        {"awaitPromise", false},
                        {"silent", true},
                        {"userGesture", call.userGesture}};
  if (call.argument) parameters.emplace("arguments", foundation::JsonArray{JsonObject{{"value", *call.argument}}});
  return session.sendCommand("Runtime.callFunctionOn", parameters, std::nullopt, {}, element.route);
}

std::expected<JsonObject, Failure> readCallFunctionValue(const ElementObjectInstance& instance,
                                                         const BrowserProgramJSONValue& response,
                                                         std::string_view label) {
  const auto* answer = response.ifObject();
  const auto* result = answer != nullptr ? response.find("result") : nullptr;
  const auto* value = result != nullptr && result->ifObject() != nullptr ? result->find("value") : nullptr;
  if (answer == nullptr || answer->empty() || answer->contains("exceptionDetails") || value == nullptr ||
      value->ifObject() == nullptr) {
    return std::unexpected(instance.failure(Step::scriptResult, std::string(label) + " response invalid"));
  }
  return *value->ifObject();
}

std::expected<void, Failure> focusElementObject(CorvaneZurireviDebuggerPageSession& session,
                                                const ElementObjectInstance& instance, std::int64_t backendNodeID,
                                                const std::optional<BrowserLocatorFrameScope>& scope,
                                                const ElementObject& element) {
  std::expected<void, Failure> focused;
  try {
    focused = dispatchFocus(session, instance, backendNodeID, scope, element);
  } catch (const std::exception&) {
    return std::unexpected(instance.failure(Step::focus, "DOM.focus: unexpected focus dispatch failure"));
  }
  if (focused) return {};
  return std::unexpected(
      replaceStepFailure(focused.error(), instance.failure(Step::focus, "DOM.focus: " + focused.error().code())));
}

std::optional<Failure> releaseElementObject(CorvaneZurireviDebuggerPageSession& session,
                                            const ElementObjectInstance& instance, const ElementObject& element) {
  std::expected<BrowserProgramJSONValue, Failure> answer;
  try {
    answer = session.sendCommand("Runtime.releaseObject", JsonObject{{"objectId", element.objectID}}, std::nullopt, {},
                                 element.route);
  } catch (const std::exception&) {
    return instance.failure(Step::release, "unexpected Runtime.releaseObject failure");
  }
  if (!answer) {
    return replaceStepFailure(answer.error(), instance.failure(Step::release, answer.error().code()),
                              instance.failureCase);
  }
  if (!isEmptyObject(*answer)) return instance.failure(Step::release, "Runtime.releaseObject response invalid");
  return std::nullopt;
}

Failure withReleaseFailure(Failure bodyFailure, const std::optional<Failure>& release) {
  if (!release) return bodyFailure;
  return Failure::withCleanupFailure(std::move(bodyFailure), std::string(kElementObjectReleaseStage), *release);
}

std::expected<void, Failure> mergeActionRelease(const ElementObjectInstance& instance,
                                                std::expected<void, Failure> body,
                                                const std::optional<Failure>& release, bool inputDispatched) {
  if (!body) return std::unexpected(withReleaseFailure(std::move(body.error()), release));
  if (!release) return {};
  if (!instance.releaseAfterAction) return std::unexpected(*release);
  auto cause = replaceStepFailure(*release, instance.releaseAfterAction(release->code(), inputDispatched));
  return std::unexpected(
      Failure::withCleanupFailure(std::move(cause), std::string(kElementObjectReleaseStage), *release));
}

}  // namespace browser_provider
