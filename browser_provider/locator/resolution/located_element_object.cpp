#include "browser_provider/locator/resolution/located_element_object.hpp"

#include "browser_provider/locator/element_objects/element_object_primitives.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using foundation::Json;
using foundation::JsonObject;

ElementObjectInstance resolutionObjects(std::string_view method, const BrowserPageTarget& target) {
  ElementObjectInstance instance;
  instance.failureCase = Failure::Case::locatorResolutionFailed;
  instance.failure = [method = std::string(method), target = target.jsonValue()](ElementObjectStep,
                                                                                  std::string evidence) {
    return Failure::locatorResolutionFailed(method, BrowserLocatorResolutionFailureKind::observationInvalid,
                                            std::move(evidence), target);
  };
  return instance;
}

// The remote object a property descriptor holds.
const JsonObject* propertyValue(const Json& descriptor) {
  const auto* value = descriptor.find("value");
  return value != nullptr ? value->ifObject() : nullptr;
}

struct AnswerMembers {
  std::optional<std::string> selector, role, name, elementObjectID;
};

AnswerMembers answerMembers(const Json& properties) {
  AnswerMembers members;
  const auto* list = properties.find("result");
  if (list == nullptr || list->ifArray() == nullptr) return members;
  for (const auto& descriptor : *list->ifArray()) {
    const auto* name = descriptor.findString("name");
    const auto* value = propertyValue(descriptor);
    if (name == nullptr || value == nullptr) continue;
    const auto* type = foundation::findString(*value, "type");
    if (*name == "element") {
      const auto* subtype = foundation::findString(*value, "subtype");
      const auto* objectID = foundation::findString(*value, "objectId");
      if (subtype != nullptr && *subtype == "node" && objectID != nullptr && !objectID->empty()) {
        members.elementObjectID = *objectID;
      }
      continue;
    }
    const auto* text = foundation::findMember(*value, "value");
    if (type == nullptr || *type != "string" || text == nullptr || text->ifString() == nullptr) continue;
    if (*name == "selector") members.selector = *text->ifString();
    if (*name == "role") members.role = *text->ifString();
    if (*name == "name") members.name = *text->ifString();
  }
  return members;
}

bool isNullResult(const JsonObject& result) {
  const auto* type = foundation::findString(result, "type");
  const auto* subtype = foundation::findString(result, "subtype");
  return (type != nullptr && *type == "undefined") || (subtype != nullptr && *subtype == "null");
}

}  // namespace

std::expected<std::optional<LocatedElementObject>, Failure> readLocatedElementObject(
    CorvaneZurireviDebuggerPageSession& session, const JsonObject& result, const BrowserLocatorFrameRoute& route,
    std::string_view method, const BrowserPageTarget& target) {
  if (isNullResult(result)) return std::nullopt;
  const auto instance = resolutionObjects(method, target);
  const auto invalid = [&](std::string evidence) { return std::unexpected(instance.failure({}, std::move(evidence))); };
  const auto* answerID = foundation::findString(result, "objectId");
  if (answerID == nullptr || answerID->empty()) return invalid("locator resolution metadata invalid");
  const ElementObject answer{*answerID, route, route.has_value()};

  std::optional<ElementObject> element;
  const auto body = [&]() -> std::expected<std::optional<LocatedElementObject>, Failure> {
    auto properties = session.sendCommand(
        "Runtime.getProperties", JsonObject{{"objectId", answer.objectID}, {"ownProperties", true}}, std::nullopt, {},
        route);
    if (!properties) return std::unexpected(std::move(properties.error()));
    auto members = answerMembers(*properties);
    if (members.elementObjectID) element = ElementObject{*members.elementObjectID, route, route.has_value()};
    if (!members.selector || !members.role || !members.name || !element) {
      return invalid("locator resolution metadata invalid");
    }
    auto described =
        session.sendCommand("DOM.describeNode", JsonObject{{"objectId", element->objectID}}, std::nullopt, {}, route);
    if (!described) return std::unexpected(std::move(described.error()));
    const auto* node = described->find("node");
    const auto* backend = node != nullptr && node->ifObject() != nullptr ? node->find("backendNodeId") : nullptr;
    const auto backendNodeID = backend != nullptr ? integerValue(*backend) : std::nullopt;
    if (!backendNodeID || *backendNodeID < 1) return invalid("locator backend node invalid");
    return LocatedElementObject{std::move(*members.role), std::move(*members.name), *backendNodeID};
  };
  auto read = body();
  if (element) read = mergeObservationRelease(std::move(read), releaseElementObject(session, instance, *element));
  return mergeObservationRelease(std::move(read), releaseElementObject(session, instance, answer));
}

}  // namespace browser_provider
