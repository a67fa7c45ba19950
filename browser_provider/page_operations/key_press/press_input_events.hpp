#pragma once
// The DevTools key events of one press, in sending order: the key's down and up, inside a Shift down and up
// when the press carries Shift. Nothing repeats or is held.
#include <span>
#include <string>
#include <vector>

#include "browser_provider/approvals/bindings/browser_page_press_binding.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

struct BrowserPagePressInputEvent {
  // "Enter.keyDown", "ShiftLeft.keyUp": names the event in failure texts.
  std::string label;
  // The parameters of its "Input.dispatchKeyEvent".
  foundation::JsonObject parameters;

  // {"type", "code", "key", "modifiers"} of the parameters, null where they have none.
  foundation::Json summaryJSON() const;
};

// The DevTools modifier bit of Shift.
inline constexpr int kPressShiftModifierBit = 8;

std::vector<BrowserPagePressInputEvent> pressInputEvents(BrowserPagePressKey key,
                                                         std::span<const BrowserPagePressModifier> modifiers);

}  // namespace browser_provider
