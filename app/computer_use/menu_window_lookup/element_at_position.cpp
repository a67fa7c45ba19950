#include "app/computer_use/menu_window_lookup/element_at_position.hpp"


namespace wayfern {

namespace {

using platform::AccessibilityElement;

std::vector<AccessibilityElement> childrenOf(platform::AccessibilityClient& client, const AccessibilityElement& element) {
  const auto children = client.copyAttributeValue(element, "AXChildren");
  if (!children) return {};
  return children->elementArray().value_or(std::vector<AccessibilityElement>{});
}

bool holds(const platform::DesktopRect& frame, const platform::DesktopPoint& point) {
  return point.x >= frame.x && point.y >= frame.y && point.x < frame.maxX() && point.y < frame.maxY();
}

}  // namespace

platform::AccessibilityResult<void> MacOSComputerElementAtPosition::walk() {
  auto& client = *reader_.client;
  const auto top = client.copyAttributeValue(application_, "AXChildren");
  if (!top) return std::unexpected(top.error());
  shown_.emplace();
  struct Pending {
    AccessibilityElement element;
    std::optional<platform::DesktopRect> parentFrame;
    int depth = 0;
    bool raised = false;
  };
  std::vector<Pending> stack;
  const auto windows = top->elementArray().value_or(std::vector<AccessibilityElement>{});
  for (auto window = windows.rbegin(); window != windows.rend(); ++window) stack.push_back({*window, std::nullopt, 0, false});
  std::size_t visited = 0;
  while (!stack.empty() && visited < kMaximumElements && reader_.checkCancellationAndDeadline()) {
    auto next = std::move(stack.back());
    stack.pop_back();
    ++visited;
    const auto frame = reader_.readFrame(next.element).value_or(std::nullopt);
    const bool raised = next.raised || (frame && next.parentFrame && !next.parentFrame->contains(*frame));
    if (frame) shown_->push_back({next.element, *frame, next.depth, raised});
    if (next.depth + 1 >= kMaximumDepth) continue;
    const auto children = childrenOf(client, next.element);
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
      stack.push_back({*child, frame ? frame : next.parentFrame, next.depth + 1, raised});
    }
  }
  return {};
}

platform::AccessibilityResult<AccessibilityElement> MacOSComputerElementAtPosition::elementAtPosition(
    const platform::DesktopPoint& point) {
  if (!shown_) {
    if (auto walked = walk(); !walked) return std::unexpected(walked.error());
  }
  const Shown* best = nullptr;
  for (const auto& shown : *shown_) {
    if (!holds(shown.frame, point)) continue;
    const bool better = best == nullptr || shown.raised > best->raised ||
                        (shown.raised == best->raised && shown.depth >= best->depth);
    if (better) best = &shown;
  }
  if (best == nullptr) return std::unexpected(platform::AccessibilityError::noValue);
  return best->element;
}

}  // namespace wayfern
