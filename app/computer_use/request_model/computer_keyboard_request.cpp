#include "app/computer_use/request_model/computer_keyboard_request.hpp"

#include <algorithm>

#include "app/computer_use/request_model/computer_argument_checks.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {
namespace {

using KeyboardFailure = ComputerKeyboardRequestDecodingFailure;
using KeyboardFailureCase = KeyboardFailure::Case;
using KeyboardAction = ComputerKeyboardAction;
using Reason = ComputerActionInvalidFieldReason;


constexpr std::string_view kKeyboardOperations[] = {"pressKey", "shortcut", "repeatKey", "typeText", "paste"};

// An object with exactly "x" and "y", finite numbers; the focus point of a targeted action.
std::optional<ComputerPointerPoint> targetPoint(const foundation::Json& value) {
  const auto* object = value.ifObject();
  if (object == nullptr || !hasExactKeys(*object, {"x", "y"})) return std::nullopt;
  const auto x = finiteJsonNumber(foundation::findMember(*object, "x"));
  const auto y = finiteJsonNumber(foundation::findMember(*object, "y"));
  if (!x || !y) return std::nullopt;
  return ComputerPointerPoint{*x, *y};
}

std::optional<std::string> boundedCharacters(const foundation::Json* value, std::size_t maximum) {
  const auto* text = value == nullptr ? nullptr : value->ifString();
  if (text == nullptr || text->empty() || foundation::text::graphemeCount(*text) > maximum) return std::nullopt;
  return *text;
}

class KeyboardActionDecoder {
 public:
  KeyboardActionDecoder(const foundation::JsonObject& object, std::string_view operation, std::int64_t index)
      : object_(object), operation_(operation), index_(index) {}

  std::expected<KeyboardAction, KeyboardFailure> decode() {
    if (operation_ == "paste") return paste();
    if (auto keys = checkKeys(); !keys) return std::unexpected(std::move(keys).error());
    KeyboardAction action;
    if (operation_ == "typeText") {
      action.kind = KeyboardAction::Case::typeText;
      const auto* text = member("text");
      if (text == nullptr || text->ifString() == nullptr || text->ifString()->empty()) return refuse("text", Reason::invalidValue);
      if (foundation::text::graphemeCount(*text->ifString()) > ComputerKeyboardRequest::kMaximumTextCharacters) {
        return refuse("text", Reason::outOfRange, ComputerActionAcceptedIntegerRange{1, 16384});
      }
      action.text = *text->ifString();
    } else {
      if (operation_ != "pressKey") {
        auto modifiers = decodeModifiers(operation_ == "shortcut");
        if (!modifiers) return std::unexpected(std::move(modifiers).error());
        action.modifiers = std::move(*modifiers);
      }
      if (operation_ == "repeatKey") {
        const auto count = jsonInteger(member("count"));
        if (!count) return refuse("count", Reason::invalidValue);
        if (*count < 2 || *count > 3) return refuse("count", Reason::outOfRange, ComputerActionAcceptedIntegerRange{2, 3});
        action.count = *count;
      }
      auto key = boundedCharacters(member("key"), ComputerKeyboardRequest::kMaximumKeyCharacters);
      if (!key) return refuse("key", Reason::invalidValue);
      action.key = std::move(*key);
    }
    if (const auto* target = member("target")) {
      action.focus = targetPoint(*target);
      if (!action.focus) return refuse("target", Reason::invalidValue);
      action.kind = action.kind == KeyboardAction::Case::typeText ? KeyboardAction::Case::targetedText
                                                                  : KeyboardAction::Case::targetedPress;
    }
    return action;
  }

 private:
  const foundation::Json* member(std::string_view key) const { return foundation::findMember(object_, key); }

  std::unexpected<KeyboardFailure> refuse(std::string field, Reason reason,
                                          std::optional<ComputerActionAcceptedIntegerRange> range = std::nullopt) const {
    return std::unexpected(KeyboardFailure::invalidFields(
        index_, ComputerActionFieldEvidence::invalid(std::string(operation_), {std::move(field), reason, range})));
  }

  std::expected<void, KeyboardFailure> checkKeys() const {
    std::vector<std::string_view> required = {"operation"};
    if (operation_ == "typeText") {
      required.push_back("text");
    } else {
      required.push_back("key");
      if (operation_ != "pressKey") required.push_back("modifiers");
      if (operation_ == "repeatKey") required.push_back("count");
    }
    ComputerActionFieldEvidence evidence;
    evidence.operation = std::string(operation_);
    for (const auto key : required) {
      if (!object_.contains(key)) evidence.missingFields.emplace_back(key);
    }
    std::sort(evidence.missingFields.begin(), evidence.missingFields.end());
    for (const auto& [key, value] : object_) {
      if (key != "target" && std::find(required.begin(), required.end(), key) == required.end()) {
        evidence.unexpectedFields.push_back(key);
      }
    }
    if (evidence.missingFields.empty() && evidence.unexpectedFields.empty()) return {};
    return std::unexpected(KeyboardFailure::invalidFields(index_, std::move(evidence)));
  }

  std::expected<std::vector<ComputerKeyboardModifier>, KeyboardFailure> decodeModifiers(bool requireOne) const {
    const auto* list = member("modifiers")->ifArray();
    if (list == nullptr) return refuse("modifiers", Reason::invalidType);
    std::vector<ComputerKeyboardModifier> modifiers;
    for (const auto& entry : *list) {
      const auto* name = entry.ifString();
      const auto modifier = name == nullptr ? std::nullopt : foundation::caseFromName<ComputerKeyboardModifier>(*name);
      if (!modifier) return refuse("modifiers", Reason::invalidValue);
      if (std::find(modifiers.begin(), modifiers.end(), *modifier) != modifiers.end()) {
        return refuse("modifiers", Reason::duplicateValue);
      }
      modifiers.push_back(*modifier);
    }
    if (requireOne && modifiers.empty()) return refuse("modifiers", Reason::invalidValue);
    return modifiers;
  }

  std::expected<KeyboardAction, KeyboardFailure> paste() const {
    const auto invalid = std::unexpected(KeyboardFailure::invalidAction(index_));
    if (!unknownFieldNames(object_, {"operation", "text", "format", "target"}).empty()) return invalid;
    auto text = boundedCharacters(member("text"), ComputerKeyboardRequest::kMaximumTextCharacters);
    if (!text) return invalid;
    const auto* formatName = foundation::findString(object_, "format");
    const auto format = formatName == nullptr ? std::nullopt : foundation::caseFromName<ComputerPasteFormat>(*formatName);
    if (!format) return invalid;
    KeyboardAction action;
    action.kind = KeyboardAction::Case::paste;
    action.text = std::move(*text);
    action.format = *format;
    if (const auto* target = member("target")) {
      action.focus = targetPoint(*target);
      if (!action.focus) return refuse("target", Reason::invalidValue);
    }
    return action;
  }

  const foundation::JsonObject& object_;
  std::string_view operation_;
  std::int64_t index_;
};

}  // namespace

std::expected<ComputerKeyboardRequest, KeyboardFailure> ComputerKeyboardRequest::decode(const foundation::Json& arguments) {
  const auto* object = arguments.ifObject();
  if (object == nullptr) return std::unexpected(KeyboardFailure::of(KeyboardFailureCase::expectedObject));
  if (auto unknown = unknownFieldNames(*object, {"windowId", "delivery", "actions"}); !unknown.empty()) {
    return std::unexpected(KeyboardFailure::unknown(std::move(unknown)));
  }
  const auto* windowValue = foundation::findMember(*object, "windowId");
  if (windowValue == nullptr) return std::unexpected(KeyboardFailure::of(KeyboardFailureCase::missingWindowID));
  const auto window = windowNumber(windowValue);
  if (!window) return std::unexpected(KeyboardFailure::of(KeyboardFailureCase::invalidWindowID));
  ComputerKeyboardRequest request;
  request.windowID = *window;
  if (const auto* deliveryValue = foundation::findMember(*object, "delivery")) {
    const auto* name = deliveryValue->ifString();
    request.delivery = name == nullptr ? std::nullopt : foundation::caseFromName<ComputerKeyboardDelivery>(*name);
    if (!request.delivery) return std::unexpected(KeyboardFailure::of(KeyboardFailureCase::invalidDelivery));
  }
  const auto* actionsValue = foundation::findMember(*object, "actions");
  if (actionsValue == nullptr) return std::unexpected(KeyboardFailure::of(KeyboardFailureCase::missingActions));
  const auto* actions = actionsValue->ifArray();
  if (actions == nullptr) return std::unexpected(KeyboardFailure::of(KeyboardFailureCase::invalidActionsType));
  if (actions->empty() || actions->size() > kMaximumActionCount) {
    return std::unexpected(KeyboardFailure::actionCount(static_cast<std::int64_t>(actions->size()), 1, kMaximumActionCount));
  }
  std::size_t textCharacters = 0;
  for (std::size_t index = 0; index < actions->size(); ++index) {
    const auto position = static_cast<std::int64_t>(index);
    const auto* actionObject = (*actions)[index].ifObject();
    const auto* operation = actionObject == nullptr ? nullptr : foundation::findString(*actionObject, "operation");
    if (operation == nullptr ||
        std::find(std::begin(kKeyboardOperations), std::end(kKeyboardOperations), *operation) == std::end(kKeyboardOperations)) {
      return std::unexpected(KeyboardFailure::invalidAction(position));
    }
    auto action = KeyboardActionDecoder(*actionObject, *operation, position).decode();
    if (!action) return std::unexpected(std::move(action).error());
    if (action->kind == ComputerKeyboardAction::Case::typeText || action->kind == ComputerKeyboardAction::Case::targetedText ||
        action->kind == ComputerKeyboardAction::Case::paste) {
      textCharacters += foundation::text::graphemeCount(action->text);
    }
    request.actions.push_back(std::move(*action));
  }
  if (textCharacters > kTextBudgetCharacters) {
    return std::unexpected(KeyboardFailure::of(KeyboardFailureCase::textBudgetExceeded));
  }
  return request;
}

}  // namespace wayfern
