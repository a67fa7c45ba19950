#include "browser_provider/page_operations/pointer_click/pointer_click_events.hpp"

namespace browser_provider {

std::vector<PointerMouseEvent> pointerClickEvents(const BrowserPagePointerClickBinding& binding) {
  const std::string button(pointerButtonText(binding.button));
  std::vector<PointerMouseEvent> events{{"mouseMoved", binding.point, "none", 0, std::nullopt, binding.modifiers}};
  for (std::int64_t count = 1; count <= binding.clickCount; ++count) {
    events.push_back({"mousePressed", binding.point, button, pointerButtonBit(binding.button), count, binding.modifiers});
    events.push_back({"mouseReleased", binding.point, button, 0, count, binding.modifiers});
  }
  return events;
}

}  // namespace browser_provider
