#include "app/computer_use/request_model/computer_pointer_request.hpp"

#include <algorithm>
#include <limits>

#include "app/computer_use/request_model/computer_argument_checks.hpp"
#include "foundation/json/json_coding.hpp"

namespace wayfern {

ComputerPointerOperation ComputerPointerAction::operation() const {
  using Operation = ComputerPointerOperation;
  switch (kind) {
    case Case::move: return Operation::move;
    case Case::click:
      if (button == ComputerPointerButton::left && count == 1) return Operation::click;
      if (button == ComputerPointerButton::left && count == 2) return Operation::doubleClick;
      if (button == ComputerPointerButton::right && count == 1) return Operation::rightClick;
      if (button == ComputerPointerButton::middle && count == 1) return Operation::middleClick;
      return Operation::repeatClick;
    case Case::press: return Operation::press;
    case Case::drag: return Operation::drag;
    case Case::scroll: return Operation::scroll;
  }
  return Operation::move;
}

namespace {

using PointerFailure = ComputerPointerRequestDecodingFailure;
using PointerFailureCase = PointerFailure::Case;
using PointerReason = ComputerActionInvalidFieldReason;
using Operation = ComputerPointerOperation;

struct PointerMembers {
  std::vector<std::string_view> required;
  std::vector<std::string_view> optional;
};

PointerMembers pointerMembers(Operation operation) {
  switch (operation) {
    case Operation::repeatClick: return {{"operation", "point", "button", "count"}, {}};
    case Operation::press: return {{"operation", "point", "button", "durationMs"}, {}};
    case Operation::drag: return {{"operation", "from", "to", "durationMs"}, {"destinationWindowId"}};
    case Operation::scroll: return {{"operation", "point", "deltaX", "deltaY"}, {}};
    default: return {{"operation", "point"}, {}};
  }
}

// An object with exactly "x" and "y", finite and not negative.
std::optional<ComputerPointerPoint> pointerPoint(const foundation::Json* value) {
  const auto* object = value == nullptr ? nullptr : value->ifObject();
  if (object == nullptr || !hasExactKeys(*object, {"x", "y"})) return std::nullopt;
  const auto x = finiteJsonNumber(foundation::findMember(*object, "x"));
  const auto y = finiteJsonNumber(foundation::findMember(*object, "y"));
  if (!x || !y || *x < 0 || *y < 0) return std::nullopt;
  return ComputerPointerPoint{*x, *y};
}

class PointerActionDecoder {
 public:
  PointerActionDecoder(const foundation::JsonObject& object, Operation operation, std::int64_t index)
      : object_(object), operation_(operation), index_(index) {}

  std::expected<ComputerPointerAction, PointerFailure> decode() const {
    if (auto members = checkMembers(); !members) return std::unexpected(std::move(members).error());
    ComputerPointerAction action;
    if (operation_ == Operation::drag) {
      action.kind = ComputerPointerAction::Case::drag;
      FOUNDATION_TRY(from, point("from"));
      FOUNDATION_TRY(to, point("to"));
      FOUNDATION_TRY(duration, integerWithin("durationMs", 0, 5000));
      action.from = from;
      action.to = to;
      action.durationMilliseconds = duration;
      if (const auto* destination = member("destinationWindowId")) {
        action.destinationWindowID = windowNumber(destination);
        if (!action.destinationWindowID) return refuse("destinationWindowId", PointerReason::invalidValue);
      }
      return action;
    }
    FOUNDATION_TRY(at, point("point"));
    action.point = at;
    switch (operation_) {
      case Operation::move: action.kind = ComputerPointerAction::Case::move; break;
      case Operation::click: action = click(at, ComputerPointerButton::left, 1); break;
      case Operation::doubleClick: action = click(at, ComputerPointerButton::left, 2); break;
      case Operation::rightClick: action = click(at, ComputerPointerButton::right, 1); break;
      case Operation::middleClick: action = click(at, ComputerPointerButton::middle, 1); break;
      case Operation::repeatClick: {
        FOUNDATION_TRY(chosen, button());
        FOUNDATION_TRY(count, integerWithin("count", 1, 3));
        action = click(at, chosen, count);
        break;
      }
      case Operation::press: {
        FOUNDATION_TRY(chosen, button());
        FOUNDATION_TRY(duration, integerWithin("durationMs", 1, 5000));
        action.kind = ComputerPointerAction::Case::press;
        action.button = chosen;
        action.durationMilliseconds = duration;
        break;
      }
      case Operation::scroll: {
        FOUNDATION_TRY(deltaX, delta("deltaX"));
        FOUNDATION_TRY(deltaY, delta("deltaY"));
        if (deltaX == 0 && deltaY == 0) return refuse("deltaY", PointerReason::invalidValue);
        action.kind = ComputerPointerAction::Case::scroll;
        action.deltaX = deltaX;
        action.deltaY = deltaY;
        break;
      }
      case Operation::drag: break;
    }
    return action;
  }

 private:
  static ComputerPointerAction click(ComputerPointerPoint at, ComputerPointerButton button, std::int64_t count) {
    ComputerPointerAction action;
    action.kind = ComputerPointerAction::Case::click;
    action.point = at;
    action.button = button;
    action.count = count;
    return action;
  }

  const foundation::Json* member(std::string_view key) const { return foundation::findMember(object_, key); }

  std::unexpected<PointerFailure> refuse(std::string field, PointerReason reason,
                                         std::optional<ComputerActionAcceptedIntegerRange> range = std::nullopt) const {
    return std::unexpected(PointerFailure::invalidFields(
        index_, ComputerActionFieldEvidence::invalid(std::string(foundation::caseName(operation_)),
                                                     {std::move(field), reason, range})));
  }

  std::expected<void, PointerFailure> checkMembers() const {
    const auto members = pointerMembers(operation_);
    ComputerActionFieldEvidence evidence;
    evidence.operation = std::string(foundation::caseName(operation_));
    for (const auto key : members.required) {
      if (!object_.contains(key)) evidence.missingFields.emplace_back(key);
    }
    std::sort(evidence.missingFields.begin(), evidence.missingFields.end());
    for (const auto& [key, value] : object_) {
      const auto known = [&](const std::vector<std::string_view>& list) {
        return std::find(list.begin(), list.end(), key) != list.end();
      };
      if (!known(members.required) && !known(members.optional)) evidence.unexpectedFields.push_back(key);
    }
    if (evidence.missingFields.empty() && evidence.unexpectedFields.empty()) return {};
    return std::unexpected(PointerFailure::invalidFields(index_, std::move(evidence)));
  }

  std::expected<ComputerPointerPoint, PointerFailure> point(std::string_view key) const {
    const auto at = pointerPoint(member(key));
    if (!at) return refuse(std::string(key), PointerReason::invalidValue);
    return *at;
  }

  std::expected<ComputerPointerButton, PointerFailure> button() const {
    const auto* name = foundation::findString(object_, "button");
    const auto chosen = name == nullptr ? std::nullopt : foundation::caseFromName<ComputerPointerButton>(*name);
    if (!chosen) return refuse("button", PointerReason::invalidValue);
    return *chosen;
  }

  std::expected<std::int64_t, PointerFailure> integerWithin(std::string_view key, std::int64_t minimum,
                                                           std::int64_t maximum) const {
    const auto value = jsonInteger(member(key));
    if (!value) return refuse(std::string(key), PointerReason::invalidValue);
    if (*value < minimum || *value > maximum) {
      return refuse(std::string(key), PointerReason::outOfRange, ComputerActionAcceptedIntegerRange{minimum, maximum});
    }
    return *value;
  }

  std::expected<std::int32_t, PointerFailure> delta(std::string_view key) const {
    constexpr std::int64_t kLargest = std::numeric_limits<std::int32_t>::max();
    const auto value = jsonInteger(member(key));
    if (!value || *value < -kLargest || *value > kLargest) return refuse(std::string(key), PointerReason::invalidValue);
    return static_cast<std::int32_t>(*value);
  }

  const foundation::JsonObject& object_;
  Operation operation_;
  std::int64_t index_;
};

}  // namespace

std::expected<ComputerPointerRequest, PointerFailure> ComputerPointerRequest::decode(const foundation::Json& arguments) {
  const auto* object = arguments.ifObject();
  if (object == nullptr) return std::unexpected(PointerFailure::of(PointerFailureCase::expectedObject));
  if (auto unknown = unknownFieldNames(*object, {"windowId", "delivery", "actions"}); !unknown.empty()) {
    return std::unexpected(PointerFailure::unknown(std::move(unknown)));
  }
  const auto* windowValue = foundation::findMember(*object, "windowId");
  if (windowValue == nullptr) return std::unexpected(PointerFailure::of(PointerFailureCase::missingWindowID));
  const auto window = windowNumber(windowValue);
  if (!window) return std::unexpected(PointerFailure::of(PointerFailureCase::invalidWindowID));
  ComputerPointerRequest request;
  request.windowID = *window;
  if (const auto* deliveryValue = foundation::findMember(*object, "delivery")) {
    const auto* name = deliveryValue->ifString();
    request.delivery = name == nullptr ? std::nullopt : foundation::caseFromName<ComputerPointerDelivery>(*name);
    if (!request.delivery) return std::unexpected(PointerFailure::of(PointerFailureCase::invalidDelivery));
  }
  const auto* actionsValue = foundation::findMember(*object, "actions");
  if (actionsValue == nullptr) return std::unexpected(PointerFailure::of(PointerFailureCase::missingActions));
  const auto* actions = actionsValue->ifArray();
  if (actions == nullptr) return std::unexpected(PointerFailure::of(PointerFailureCase::invalidActionsType));
  if (actions->empty() || actions->size() > kMaximumActionCount) {
    return std::unexpected(PointerFailure::actionCount(static_cast<std::int64_t>(actions->size()), 1, kMaximumActionCount));
  }
  for (std::size_t index = 0; index < actions->size(); ++index) {
    const auto position = static_cast<std::int64_t>(index);
    const auto* actionObject = (*actions)[index].ifObject();
    const auto* name = actionObject == nullptr ? nullptr : foundation::findString(*actionObject, "operation");
    const auto operation = name == nullptr ? std::nullopt : foundation::caseFromName<ComputerPointerOperation>(*name);
    if (!operation) return std::unexpected(PointerFailure::invalidAction(position));
    auto action = PointerActionDecoder(*actionObject, *operation, position).decode();
    if (!action) return std::unexpected(std::move(action).error());
    if (action->destinationWindowID == request.windowID) {
      return std::unexpected(PointerFailure::invalidFields(
          position, ComputerActionFieldEvidence::invalid("drag", {"destinationWindowId", PointerReason::matchesSourceWindow,
                                                                  std::nullopt})));
    }
    request.actions.push_back(std::move(*action));
  }
  return request;
}

}  // namespace wayfern
