#include "browser_provider/locator/frame_geometry/frame_owner_measurement.hpp"

#include "browser_provider/values/json/finite_json_number.hpp"
#include "browser_provider/locator/frame_geometry/frame_owner_measure_script.hpp"
#include "browser_provider/locator/frame_scope/routing/frame_locator_failure.hpp"
#include "browser_provider/locator/frame_worlds/locator_isolated_world.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using Outcome = std::expected<BrowserProgramJSONValue, Failure>;

std::string describeOutcome(const Outcome& outcome) {
  if (!outcome) return outcome.error().code();
  return encodedData(*outcome).value_or("null");
}

// The release's failure, if it failed.
std::optional<Failure> releaseObject(CorvaneZurireviDebuggerPageSession& session, const std::string& objectID,
                                     const BrowserLocatorFrameRoute& route) {
  auto released = session.sendCommand("Runtime.releaseObject", foundation::JsonObject{{"objectId", objectID}},
                                      std::nullopt, {}, route);
  if (!released) return std::move(released.error());
  if (released->ifObject() == nullptr || !released->ifObject()->empty()) {
    return Failure::stalePageReference("frame-locator-owner-release-invalid");
  }
  return std::nullopt;
}

std::expected<BrowserLocatorFrameOwnerMeasure, Failure> readMeasure(const BrowserProgramJSONValue& answer) {
  const auto* result = answer.find("result");
  const auto* value = result != nullptr ? result->find("value") : nullptr;
  const auto width = value != nullptr ? finiteJSONNumber(value->find("width")) : std::nullopt;
  const auto height = value != nullptr ? finiteJSONNumber(value->find("height")) : std::nullopt;
  if (answer.find("exceptionDetails") != nullptr || !width || !height || *width <= 0 || *height <= 0) {
    return staleFrameLocator("frame-locator-owner-size-invalid");
  }
  // A measure without insets has none; one that gives them must give finite numbers.
  const auto inset = [&](std::string_view name) -> std::optional<double> {
    const auto* given = value->find(name);
    return given == nullptr ? std::optional<double>(0) : finiteJSONNumber(given);
  };
  const auto left = inset("left");
  const auto top = inset("top");
  if (!left || !top || *left < 0 || *top < 0) return staleFrameLocator("frame-locator-owner-size-invalid");
  const auto* hit = value->find("hit");
  return BrowserLocatorFrameOwnerMeasure{*width, *height, hit != nullptr && hit->ifBool() != nullptr && *hit->ifBool(),
                                         *left, *top};
}

}  // namespace

std::expected<BrowserLocatorFrameOwnerMeasure, Failure> measureOwner(CorvaneZurireviDebuggerPageSession& session,
                                                                     std::int64_t ownerBackendNodeID,
                                                                     std::optional<BrowserLocatorFramePoint> point,
                                                                     const BrowserLocatorFrameRoute& route,
                                                                     const std::string& ownerDocumentFrameID) {
  auto context = createLocatorWorldInFrame(session, ownerDocumentFrameID, route);
  if (!context) return std::unexpected(std::move(context.error()));
  auto resolved = session.sendCommand(
      "DOM.resolveNode",
      foundation::JsonObject{{"backendNodeId", ownerBackendNodeID}, {"executionContextId", *context}}, std::nullopt, {},
      route);
  if (!resolved) return std::unexpected(std::move(resolved.error()));
  const auto* object = resolved->find("object");
  const auto* objectID = object != nullptr && object->ifObject() != nullptr ? object->findString("objectId") : nullptr;
  if (objectID == nullptr) return staleFrameLocator("frame-locator-owner-object-invalid");

  const auto at = point.value_or(BrowserLocatorFramePoint{});
  const Outcome measured = session.sendCommand(
      "Runtime.callFunctionOn",
      foundation::JsonObject{{"objectId", *objectID},
                             {"functionDeclaration", std::string(frameOwnerMeasureScript())},
                             {"arguments", foundation::JsonArray{foundation::JsonObject{{"value", at.x}},
                                                                 foundation::JsonObject{{"value", at.y}}}},
                             {"returnByValue", true}},
      std::nullopt, {}, route);
  if (auto releaseFailure = releaseObject(session, *objectID, route)) {
    return staleFrameLocator("frame-locator-owner-observation=" + describeOutcome(measured) +
                             "; cleanup=" + releaseFailure->code());
  }
  if (!measured) return std::unexpected(measured.error());
  return readMeasure(*measured);
}

std::expected<std::vector<double>, Failure> ownerContentQuad(CorvaneZurireviDebuggerPageSession& session,
                                                             std::int64_t ownerBackendNodeID,
                                                             const BrowserLocatorFrameRoute& route) {
  auto answer = session.sendCommand(
      "DOM.getContentQuads", foundation::JsonObject{{"backendNodeId", ownerBackendNodeID}}, std::nullopt, {}, route);
  if (!answer) return std::unexpected(std::move(answer.error()));
  const auto* quads = answer->find("quads");
  const auto* list = quads != nullptr ? quads->ifArray() : nullptr;
  const auto* quad = list != nullptr && list->size() == 1 ? list->front().ifArray() : nullptr;
  if (quad == nullptr || quad->size() != 8) return staleFrameLocator("frame-locator-owner-quad-invalid");
  std::vector<double> corners;
  for (const auto& value : *quad) {
    const auto number = finiteJSONNumber(&value);
    if (!number) return staleFrameLocator("frame-locator-owner-quad-invalid");
    corners.push_back(*number);
  }
  return corners;
}

}  // namespace browser_provider
