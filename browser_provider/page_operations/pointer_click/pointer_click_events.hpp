#pragma once
// The mouse events of a click at a point: a move without a button, then a press and a release per click,
// the n-th pair carrying click count n.
#include <vector>

#include "browser_provider/approvals/bindings/browser_page_pointer_binding.hpp"
#include "browser_provider/prepared_sessions/pointer_scroll/pointer_mouse_event.hpp"

namespace browser_provider {

std::vector<PointerMouseEvent> pointerClickEvents(const BrowserPagePointerClickBinding& binding);

}  // namespace browser_provider
