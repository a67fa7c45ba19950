#include "browser_provider/prepared_sessions/pointer_scroll/pointer_mouse_event.hpp"

#include <set>

namespace browser_provider {

std::string_view pointerButtonText(BrowserPagePointerButton button) { return foundation::caseName(button); }

std::int64_t pointerButtonBit(BrowserPagePointerButton button) {
  switch (button) {
    case BrowserPagePointerButton::left:
      return 1;
    case BrowserPagePointerButton::right:
      return 2;
    case BrowserPagePointerButton::middle:
      return 4;
  }
  return 0;
}

foundation::JsonObject PointerMouseEvent::parameters() const {
  foundation::JsonObject parameters{{"type", type},       {"x", point.x},
                                    {"y", point.y},       {"button", button},
                                    {"buttons", buttons}, {"modifiers", modifiers}};
  if (clickCount) parameters.emplace("clickCount", *clickCount);
  return parameters;
}

std::expected<void, BrowserProgramFailure> sendPointerMouseEvent(CorvaneZurireviDebuggerPageSession& session,
                                                                 const PointerMouseEvent& event) {
  static const std::set<std::string> kDialogInterrupt{"Page.javascriptDialogOpening"};
  auto answer = session.sendCommand("Input.dispatchMouseEvent", event.parameters(), std::nullopt, kDialogInterrupt);
  if (!answer) return std::unexpected(std::move(answer.error()));
  if (answer->ifObject() == nullptr || !answer->ifObject()->empty()) {
    return std::unexpected(BrowserProgramFailure::zurireviResponseInvalid("Input.dispatchMouseEvent",
                                                                          "Input.dispatchMouseEvent response invalid"));
  }
  return {};
}

}  // namespace browser_provider
