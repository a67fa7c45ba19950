#include "browser_provider/locator/click/click_page_checks.hpp"

#include "browser_provider/values/json/finite_json_number.hpp"
#include "browser_provider/locator/click/click_page_scripts.hpp"
#include "browser_provider/locator/remote_object/resolved_object_id.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using Kind = BrowserPageClickFailureKind;

std::unexpected<Failure> clickFailure(Kind kind, std::string evidence, bool scrolled) {
  return std::unexpected(Failure::pageClickFailed(kind, std::move(evidence), scrolled, false));
}

bool isTrue(const foundation::JsonObject& object, std::string_view key) {
  const auto* value = findMember(object, key);
  return value != nullptr && value->ifBool() != nullptr && *value->ifBool();
}

bool isFalse(const foundation::JsonObject& object, std::string_view key) {
  const auto* value = findMember(object, key);
  return value != nullptr && value->ifBool() != nullptr && !*value->ifBool();
}

std::string replacedEverywhere(std::string text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// One script run on the object, its value object read under `label`.
std::expected<foundation::JsonObject, Failure> callOnObject(CorvaneZurireviDebuggerPageSession& session,
                                                            const foundation::JsonObject& parameters,
                                                            const ClickFrameRoute& route, std::string_view label) {
  auto answer = session.sendCommand("Runtime.callFunctionOn", parameters, std::nullopt, {}, route);
  if (!answer) return std::unexpected(std::move(answer.error()));
  return callFunctionResultObject(*answer, label);
}

}  // namespace

std::expected<std::string, Failure> resolveClickObject(CorvaneZurireviDebuggerPageSession& session,
                                                       std::int64_t backendNodeID) {
  auto answer = session.sendCommand("DOM.resolveNode", foundation::JsonObject{{"backendNodeId", backendNodeID}});
  if (!answer) return std::unexpected(std::move(answer.error()));
  auto objectID = resolvedObjectID(*answer);
  if (!objectID) return clickFailure(Kind::geometryInvalid, "DOM.resolveNode object invalid", false);
  return std::move(*objectID);
}

std::expected<foundation::JsonObject, Failure> callFunctionResultObject(const BrowserProgramJSONValue& answer,
                                                                        std::string_view label) {
  const auto* members = answer.ifObject();
  const auto* result = members != nullptr && !members->empty() && !members->contains("exceptionDetails")
                           ? findMember(*members, "result")
                           : nullptr;
  const auto* value = result != nullptr ? result->find("value") : nullptr;
  if (value == nullptr || value->ifObject() == nullptr) {
    return clickFailure(Kind::geometryInvalid, std::string(label) + " response invalid", false);
  }
  return *value->ifObject();
}

std::expected<void, Failure> checkClickActionability(CorvaneZurireviDebuggerPageSession& session,
                                                     const std::string& objectID, bool skipStateChecks,
                                                     bool childFrame, const ClickFrameRoute& route) {
  auto script = std::string(clickActionabilityScript());
  if (childFrame) script = replacedEverywhere(std::move(script), kTopLevelDocumentTest, kChildFrameDocumentTest);
  const foundation::JsonObject parameters{
      {"objectId", objectID}, {"functionDeclaration", std::move(script)}, {"returnByValue", true},
      {"awaitPromise", false}, {"userGesture", false},
  };
  auto state = callOnObject(session, parameters, route, "click actionability");
  if (!state) return std::unexpected(std::move(state.error()));
  if (!isTrue(*state, "connected") || !isTrue(*state, "topLevelDocument")) {
    return clickFailure(Kind::notVisibleOrStable, "element is disconnected or child-frame scoped", false);
  }
  if (skipStateChecks) return {};
  if (!isTrue(*state, "visible")) return clickFailure(Kind::notVisibleOrStable, "element is not visible", false);
  if (!isFalse(*state, "disabled")) return clickFailure(Kind::disabled, "DOM actionability state is disabled", false);
  return {};
}

std::expected<BrowserPageClickPoint, Failure> childFrameClickPoint(CorvaneZurireviDebuggerPageSession& session,
                                                                   const std::string& objectID,
                                                                   const ClickFrameRoute& route) {
  const foundation::JsonObject parameters{
      {"objectId", objectID},
      {"functionDeclaration", std::string(clickChildFramePointScript())},
      {"returnByValue", true},
  };
  auto point = callOnObject(session, parameters, route, "child click point");
  if (!point) return std::unexpected(std::move(point.error()));
  const auto x = finiteJSONNumber(findMember(*point, "x"));
  const auto y = finiteJSONNumber(findMember(*point, "y"));
  if (!x || !y) return std::unexpected(Failure::stalePageReference("frame-locator-click-point-invalid"));
  return BrowserPageClickPoint{*x, *y};
}

std::expected<void, Failure> verifyClickHitTarget(CorvaneZurireviDebuggerPageSession& session,
                                                  const std::string& objectID, const ClickFrameRoute& route,
                                                  BrowserPageClickPoint point) {
  const foundation::JsonObject parameters{
      {"objectId", objectID},
      {"functionDeclaration", std::string(clickHitTargetScript())},
      {"arguments", foundation::JsonArray{foundation::JsonObject{{"value", point.x}},
                                          foundation::JsonObject{{"value", point.y}}}},
      {"returnByValue", true},
      {"awaitPromise", false},
      {"userGesture", false},
  };
  auto hit = callOnObject(session, parameters, route, "click hit target");
  if (!hit) return std::unexpected(std::move(hit.error()));
  if (!isTrue(*hit, "connected") || !isTrue(*hit, "matched")) {
    return clickFailure(Kind::hitTargetMismatch, "the fixed clickable point is intercepted by another element", true);
  }
  return {};
}

}  // namespace browser_provider
