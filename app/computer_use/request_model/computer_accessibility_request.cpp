#include "app/computer_use/request_model/computer_accessibility_request.hpp"

#include "app/computer_use/request_model/computer_argument_checks.hpp"

namespace wayfern {
namespace {

using RequestFailure = ComputerAccessibilityRequestDecodingFailure;
using RequestFailureCase = RequestFailure::Case;

// "AX" then ASCII letters, digits and "_", 3 to 128 characters.
bool isAttributeName(std::string_view name) {
  if (name.size() < 3 || name.size() > 128 || !name.starts_with("AX")) return false;
  for (const char c : name.substr(2)) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!allowed) return false;
  }
  return true;
}

std::expected<void, RequestFailure> fillOperationFields(ComputerAccessibilityAction& action,
                                                        const foundation::JsonObject& object, std::int64_t index) {
  using Operation = ComputerAccessibilityActionOperation;
  const auto fieldsFailure = std::unexpected(RequestFailure::atAction(RequestFailureCase::invalidActionFields, index));
  switch (action.operation) {
    case Operation::performAction: {
      if (!hasExactKeys(object, {"elementId", "operation", "action"})) return fieldsFailure;
      const auto* name = foundation::findString(object, "action");
      action.actionName = name == nullptr ? std::nullopt : ComputerAccessibilityActionName::parse(*name);
      if (!action.actionName) return fieldsFailure;
      return {};
    }
    case Operation::reveal:
      if (!hasExactKeys(object, {"elementId", "operation"})) return fieldsFailure;
      return {};
    case Operation::scrollByPage: {
      if (!hasExactKeys(object, {"elementId", "operation", "direction"})) return fieldsFailure;
      const auto* direction = foundation::findString(object, "direction");
      action.pageScrollDirection =
          direction == nullptr ? std::nullopt : foundation::caseFromName<ComputerAccessibilityPageScrollDirection>(*direction);
      if (!action.pageScrollDirection) return fieldsFailure;
      return {};
    }
    case Operation::setAttribute: {
      if (!hasExactKeys(object, {"elementId", "operation", "attribute", "value"})) return fieldsFailure;
      const auto* attribute = foundation::findString(object, "attribute");
      if (attribute == nullptr || !isAttributeName(*attribute)) return fieldsFailure;
      action.attributeName = *attribute;
      action.value = ComputerAccessibilityAttributeValue::fromJSON(foundation::findMember(object, "value"));
      if (!action.value) {
        auto failure = RequestFailure::atAction(RequestFailureCase::invalidAttributeValue, index);
        failure.attribute = *attribute;
        return std::unexpected(std::move(failure));
      }
      return {};
    }
    case Operation::setValue:
      if (!hasExactKeys(object, {"elementId", "operation", "value"})) return fieldsFailure;
      action.value = ComputerAccessibilityAttributeValue::fromJSON(foundation::findMember(object, "value"));
      if (!action.value) return fieldsFailure;
      action.attributeName = "AXValue";
      return {};
    case Operation::selectText:
      if (!unknownFieldNames(object, {"elementId", "operation", "text", "prefix", "suffix", "selectionType"}).empty()) {
        return fieldsFailure;
      }
      action.textSelection = ComputerTextSelection::fromJSONObject(object);
      if (!action.textSelection) return fieldsFailure;
      return {};
  }
  return fieldsFailure;
}

}  // namespace

std::expected<ComputerAccessibilityAction, RequestFailure> decodeAccessibilityAction(const foundation::Json& arguments,
                                                                                    std::int64_t index) {
  const auto invalidAction = std::unexpected(RequestFailure::atAction(RequestFailureCase::invalidAction, index));
  const auto* object = arguments.ifObject();
  if (object == nullptr || object->empty()) return invalidAction;
  const auto* operationName = foundation::findString(*object, "operation");
  const auto operation =
      operationName == nullptr ? std::nullopt : foundation::caseFromName<ComputerAccessibilityActionOperation>(*operationName);
  if (!operation) return invalidAction;
  const auto* elementID = foundation::findString(*object, "elementId");
  if (elementID == nullptr || !isElementIDAlias(*elementID)) return invalidAction;
  if (object->contains("elementReference") || object->contains("elementSignature")) return invalidAction;

  ComputerAccessibilityAction action(ComputerAccessibilityActionTarget{ComputerAccessibilityActionTarget::Alias{*elementID}},
                                     *operation);
  if (auto filled = fillOperationFields(action, *object, index); !filled) return std::unexpected(std::move(filled).error());
  return action;
}

std::expected<ComputerAccessibilityRequest, RequestFailure> ComputerAccessibilityRequest::decode(
    const foundation::Json& arguments) {
  const auto* object = arguments.ifObject();
  if (object == nullptr) return std::unexpected(RequestFailure::of(RequestFailureCase::expectedObject));
  if (auto unknown = unknownFieldNames(*object, {"windowId", "actions", "interActionDelayMs"}); !unknown.empty()) {
    return std::unexpected(RequestFailure::unknown(std::move(unknown)));
  }
  const auto* windowValue = foundation::findMember(*object, "windowId");
  if (windowValue == nullptr) return std::unexpected(RequestFailure::of(RequestFailureCase::missingWindowID));
  const auto window = windowNumber(windowValue);
  if (!window) return std::unexpected(RequestFailure::of(RequestFailureCase::invalidWindowID));
  const auto* actionsValue = foundation::findMember(*object, "actions");
  if (actionsValue == nullptr) return std::unexpected(RequestFailure::of(RequestFailureCase::missingActions));
  const auto* actions = actionsValue->ifArray();
  if (actions == nullptr) return std::unexpected(RequestFailure::of(RequestFailureCase::invalidActionsType));
  if (actions->empty() || actions->size() > kMaximumActionCount) {
    return std::unexpected(RequestFailure::outOfBounds(RequestFailureCase::invalidActionCount,
                                                       static_cast<std::int64_t>(actions->size()), 1, kMaximumActionCount));
  }
  ComputerAccessibilityRequest request;
  request.windowID = *window;
  if (const auto* delayValue = foundation::findMember(*object, "interActionDelayMs")) {
    const auto delay = jsonInteger(delayValue);
    if (!delay || *delay < 0 || *delay > kMaximumInterActionDelayMilliseconds) {
      return std::unexpected(RequestFailure::outOfBounds(RequestFailureCase::invalidInterActionDelayMilliseconds, delay, 0,
                                                         kMaximumInterActionDelayMilliseconds));
    }
    request.interActionDelayMilliseconds = *delay;
  }
  request.actions.reserve(actions->size());
  for (std::size_t index = 0; index < actions->size(); ++index) {
    auto action = decodeAccessibilityAction((*actions)[index], static_cast<std::int64_t>(index));
    if (!action) return std::unexpected(std::move(action).error());
    request.actions.push_back(std::move(*action));
  }
  return request;
}

}  // namespace wayfern
