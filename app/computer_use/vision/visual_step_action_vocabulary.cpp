#include "app/computer_use/vision/visual_step_action_vocabulary.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

namespace wayfern {
namespace {

using VocabularyCase = ComputerVisualStepFailure::Case;

// The largest wheel delta a pointer request holds.
constexpr std::int64_t kMaximumScrollMagnitude = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kDefaultScrollMagnitude = 300;

ComputerVisualStepFailure callFailure(VocabularyCase kind, const GatewayAction& call) {
  auto failure = ComputerVisualStepFailure::of(kind);
  if (kind == VocabularyCase::actionOutsideCapturedWindows || kind == VocabularyCase::crossWindowAction) failure.callID = call.callID;
  return failure;
}

std::optional<std::int64_t> integerArgument(const foundation::JsonObject& arguments, std::string_view key) {
  const auto* value = foundation::findMember(arguments, key);
  if (value == nullptr) return std::nullopt;
  const auto* integer = value->ifInteger();
  return integer ? std::optional(*integer) : std::nullopt;
}

std::optional<MacOSComputerVisionAtlas::WindowPoint> mappedPoint(const foundation::JsonObject& arguments,
                                                                 const MacOSComputerVisionAtlas& atlas,
                                                                 std::string_view xKey, std::string_view yKey) {
  const auto x = integerArgument(arguments, xKey);
  const auto y = integerArgument(arguments, yKey);
  if (!x || !y) return std::nullopt;
  return atlas.windowPoint(*x, *y);
}

foundation::Json pointJSON(const MacOSComputerVisionAtlas::WindowPoint& point) {
  return foundation::JsonObject{{"x", point.x}, {"y", point.y}};
}

std::optional<std::string_view> pointerOperationName(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kNames{{{"click", "click"},
                                                                                        {"double_click", "doubleClick"},
                                                                                        {"right_click", "rightClick"},
                                                                                        {"middle_click", "middleClick"},
                                                                                        {"triple_click", "repeatClick"},
                                                                                        {"move", "move"}}};
  for (const auto& [call, operation] : kNames) {
    if (call == name) return operation;
  }
  return std::nullopt;
}

foundation::Json keyOperation(std::string key, const std::vector<std::string>& modifiers) {
  if (modifiers.empty()) return foundation::JsonObject{{"operation", "pressKey"}, {"key", std::move(key)}};
  foundation::JsonArray list(modifiers.begin(), modifiers.end());
  return foundation::JsonObject{{"operation", "shortcut"}, {"key", std::move(key)}, {"modifiers", std::move(list)}};
}

struct PointerOutcome {
  std::uint32_t windowID = 0;
  foundation::Json operation;
};

std::expected<PointerOutcome, ComputerVisualStepFailure> scrollAction(const GatewayAction& call,
                                                                      const MacOSComputerVisionAtlas& atlas) {
  const auto point = mappedPoint(call.arguments, atlas, "x", "y");
  const auto* direction = foundation::findString(call.arguments, "direction");
  if (!point || direction == nullptr) return std::unexpected(callFailure(VocabularyCase::actionOutsideCapturedWindows, call));
  const std::int64_t magnitude = std::clamp<std::int64_t>(
      integerArgument(call.arguments, "magnitude_in_pixels").value_or(kDefaultScrollMagnitude), 1,
      kMaximumScrollMagnitude);
  std::int64_t deltaX = 0, deltaY = 0;
  if (*direction == "up") {
    deltaY = -magnitude;
  } else if (*direction == "down") {
    deltaY = magnitude;
  } else if (*direction == "left") {
    deltaX = -magnitude;
  } else if (*direction == "right") {
    deltaX = magnitude;
  } else {
    return std::unexpected(callFailure(VocabularyCase::responseInvalid, call));
  }
  return PointerOutcome{point->windowID, foundation::JsonObject{{"operation", "scroll"},
                                                                {"point", pointJSON(*point)},
                                                                {"deltaX", deltaX},
                                                                {"deltaY", deltaY}}};
}

std::expected<PointerOutcome, ComputerVisualStepFailure> pointerOutcome(const GatewayAction& call,
                                                                        const MacOSComputerVisionAtlas& atlas) {
  if (const auto operation = pointerOperationName(call.name)) {
    const auto point = mappedPoint(call.arguments, atlas, "x", "y");
    if (!point) return std::unexpected(callFailure(VocabularyCase::actionOutsideCapturedWindows, call));
    foundation::JsonObject object{{"operation", *operation}, {"point", pointJSON(*point)}};
    if (call.name == "triple_click") {
      object.emplace("button", "left");
      object.emplace("count", 3);
    }
    return PointerOutcome{point->windowID, std::move(object)};
  }
  if (call.name == "drag_and_drop") {
    const auto from = mappedPoint(call.arguments, atlas, "start_x", "start_y");
    const auto to = mappedPoint(call.arguments, atlas, "end_x", "end_y");
    if (!from || !to) return std::unexpected(callFailure(VocabularyCase::actionOutsideCapturedWindows, call));
    if (from->windowID != to->windowID) return std::unexpected(callFailure(VocabularyCase::crossWindowAction, call));
    return PointerOutcome{from->windowID, foundation::JsonObject{{"operation", "drag"},
                                                                 {"from", pointJSON(*from)},
                                                                 {"to", pointJSON(*to)},
                                                                 {"durationMs", 500}}};
  }
  return scrollAction(call, atlas);
}

std::expected<std::vector<foundation::Json>, ComputerVisualStepFailure> keyboardOperations(const GatewayAction& call) {
  const auto invalid = [&] { return std::unexpected(callFailure(VocabularyCase::responseInvalid, call)); };
  if (call.name == "type") {
    const auto* text = foundation::findString(call.arguments, "text");
    if (text == nullptr || text->empty()) return invalid();
    std::vector<foundation::Json> operations{foundation::JsonObject{{"operation", "typeText"}, {"text", *text}}};
    const auto* enter = foundation::findMember(call.arguments, "press_enter");
    if (enter != nullptr && enter->ifBool() != nullptr && *enter->ifBool()) {
      operations.push_back(foundation::JsonObject{{"operation", "pressKey"}, {"key", "return"}});
    }
    return operations;
  }
  if (call.name == "press_key") {
    const auto* key = foundation::findString(call.arguments, "key");
    if (key == nullptr) return invalid();
    return std::vector<foundation::Json>{keyOperation(normalizedKeyName(*key), {})};
  }
  const auto* keysValue = foundation::findMember(call.arguments, "keys");
  const auto* keys = keysValue ? keysValue->ifArray() : nullptr;
  if (keys == nullptr) return invalid();
  std::vector<std::string> modifiers;
  std::vector<std::string> plainKeys;
  for (const auto& element : *keys) {
    const auto* text = element.ifString();
    if (text == nullptr) return invalid();
    if (auto modifier = normalizedModifierName(*text)) {
      if (std::find(modifiers.begin(), modifiers.end(), *modifier) == modifiers.end()) modifiers.push_back(*modifier);
    } else {
      plainKeys.push_back(normalizedKeyName(*text));
    }
  }
  if (plainKeys.size() != 1) return invalid();
  return std::vector<foundation::Json>{keyOperation(plainKeys.front(), modifiers)};
}

bool isPointerCall(std::string_view name) {
  return pointerOperationName(name) || name == "drag_and_drop" || name == "scroll";
}

std::string withoutCharacters(std::string_view text, std::string_view removed) {
  std::string kept;
  for (const char character : text) {
    if (removed.find(character) == std::string_view::npos) kept.push_back(character);
  }
  return kept;
}

std::string lowercaseASCII(std::string text) {
  for (char& character : text) {
    if (character >= 'A' && character <= 'Z') character = static_cast<char>(character - 'A' + 'a');
  }
  return text;
}

}  // namespace

std::expected<ComputerVisualStepAction, ComputerVisualStepFailure> windowAction(const GatewayAction& call,
                                                                                const MacOSComputerVisionAtlas& atlas,
                                                                                std::uint32_t keyboardWindowID) {
  const auto* intent = foundation::findString(call.arguments, "intent");
  if (call.arguments.empty() || intent == nullptr) return std::unexpected(callFailure(VocabularyCase::responseInvalid, call));
  ComputerVisualStepAction action{call.callID, call.name, keyboardWindowID, ComputerVisualStepNativeTool::keyboard, {},
                                  *intent, std::nullopt};
  if (const auto* safety = foundation::findMember(call.arguments, "safety_decision")) action.safety = *safety;
  if (isPointerCall(call.name)) {
    auto outcome = pointerOutcome(call, atlas);
    if (!outcome) return std::unexpected(outcome.error());
    action.tool = ComputerVisualStepNativeTool::pointer;
    action.windowID = outcome->windowID;
    action.actions.push_back(std::move(outcome->operation));
    return action;
  }
  if (call.name != "type" && call.name != "press_key" && call.name != "hotkey") {
    return std::unexpected(callFailure(VocabularyCase::responseInvalid, call));
  }
  auto operations = keyboardOperations(call);
  if (!operations) return std::unexpected(operations.error());
  action.actions = std::move(*operations);
  return action;
}

std::expected<ComputerViewImageUnboundAction, ComputerVisualStepFailure> unboundImageAction(
    const GatewayAction& call, std::int64_t sourceIndex, const std::string& imagePath, std::int64_t width,
    std::int64_t height, std::int64_t contentWidth, std::int64_t contentHeight) {
  const auto invalid = [&] { return std::unexpected(callFailure(VocabularyCase::responseInvalid, call)); };
  const auto* intent = foundation::findString(call.arguments, "intent");
  if (call.arguments.empty() || intent == nullptr || width <= 0 || height <= 0 || contentWidth <= 0 ||
      contentHeight <= 0) {
    return invalid();
  }
  ComputerViewImageUnboundAction action{call.callID, call.name, sourceIndex, imagePath, width, height, {}, *intent,
                                        std::nullopt};
  if (const auto* safety = foundation::findMember(call.arguments, "safety_decision")) action.safety = *safety;
  foundation::JsonObject proposal = call.arguments;
  proposal.erase("safety_decision");
  proposal.erase("intent");
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kPairs{
      {{"x", "y"}, {"start_x", "start_y"}, {"end_x", "end_y"}}};
  for (const auto& [xKey, yKey] : kPairs) {
    if (!proposal.contains(xKey) && !proposal.contains(yKey)) continue;
    const auto x = integerArgument(proposal, xKey);
    const auto y = integerArgument(proposal, yKey);
    if (!x || !y || *x < 0 || *y < 0 || *x >= contentWidth || *y >= contentHeight) return invalid();
    proposal.insert_or_assign(std::string(xKey), static_cast<double>(*x) / contentWidth * width);
    proposal.insert_or_assign(std::string(yKey), static_cast<double>(*y) / contentHeight * height);
  }
  action.proposal = std::move(proposal);
  return action;
}

std::string normalizedKeyName(std::string_view key) {
  if (key.size() == 1) return std::string(key);
  const std::string normalised = lowercaseASCII(withoutCharacters(key, "_- "));
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kShortNames{
      {{"arrowup", "up"}, {"arrowdown", "down"}, {"arrowleft", "left"}, {"arrowright", "right"}, {"esc", "escape"}}};
  for (const auto& [longName, shortName] : kShortNames) {
    if (normalised == longName) return std::string(shortName);
  }
  return normalised;
}

std::optional<std::string> normalizedModifierName(std::string_view name) {
  const std::string normalised = lowercaseASCII(withoutCharacters(name, "_"));
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kModifiers{
      {{"cmd", "command"}, {"command", "command"}, {"meta", "command"}, {"ctrl", "control"}, {"control", "control"},
       {"alt", "option"}, {"option", "option"}, {"shift", "shift"}, {"fn", "function"}, {"function", "function"}}};
  for (const auto& [alias, modifier] : kModifiers) {
    if (normalised == alias) return std::string(modifier);
  }
  return std::nullopt;
}

}  // namespace wayfern
