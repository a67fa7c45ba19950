#include "browser_provider/page_operations/key_press/press_input_events.hpp"

namespace browser_provider {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

Json BrowserPagePressInputEvent::summaryJSON() const {
  JsonObject summary;
  for (const char* member : {"type", "code", "key", "modifiers"}) {
    const auto* value = findMember(parameters, member);
    summary.emplace(member, value != nullptr ? *value : Json(nullptr));
  }
  return summary;
}

std::vector<BrowserPagePressInputEvent> pressInputEvents(BrowserPagePressKey key,
                                                         std::span<const BrowserPagePressModifier> modifiers) {
  const bool shift = modifiers.size() == 1 && modifiers.front() == BrowserPagePressModifier::shift;
  const int flags = shift ? kPressShiftModifierBit : 0;
  const auto keys = descriptor(key);
  const std::string code(keys.code);
  std::vector<BrowserPagePressInputEvent> events;
  if (shift) {
    events.push_back({"ShiftLeft.rawKeyDown",
                      JsonObject{{"type", "rawKeyDown"}, {"modifiers", kPressShiftModifierBit},
                                 {"windowsVirtualKeyCode", 16}, {"code", "ShiftLeft"}, {"commands", JsonArray{}},
                                 {"key", "Shift"}, {"autoRepeat", false}, {"location", 1}, {"isKeypad", false}}});
  }
  // A key that produces text goes down as "keyDown", which makes the browser insert it.
  const std::string down = keys.text.empty() ? "rawKeyDown" : "keyDown";
  JsonObject keyDown{{"type", down},     {"modifiers", flags},       {"windowsVirtualKeyCode", keys.virtualKeyCode},
                     {"code", code},     {"commands", JsonArray{}},  {"key", keys.key},
                     {"autoRepeat", false}, {"location", 0},         {"isKeypad", false}};
  if (!keys.text.empty()) {
    keyDown.emplace("text", keys.text);
    keyDown.emplace("unmodifiedText", keys.text);
  }
  events.push_back({code + "." + down, std::move(keyDown)});
  events.push_back({code + ".keyUp", JsonObject{{"type", "keyUp"}, {"modifiers", flags}, {"key", keys.key},
                                                 {"windowsVirtualKeyCode", keys.virtualKeyCode}, {"code", code},
                                                 {"location", 0}}});
  if (shift) {
    events.push_back({"ShiftLeft.keyUp", JsonObject{{"type", "keyUp"}, {"modifiers", 0}, {"key", "Shift"},
                                                     {"windowsVirtualKeyCode", 16}, {"code", "ShiftLeft"},
                                                     {"location", 1}}});
  }
  return events;
}

}  // namespace browser_provider
