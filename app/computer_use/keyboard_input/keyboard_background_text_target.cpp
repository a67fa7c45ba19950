#include "app/computer_use/keyboard_input/keyboard_background_text_target.hpp"

#include <charconv>
#include <deque>

namespace wayfern {

namespace {

using Target = MacOSComputerKeyboardBackgroundTextTarget;
using platform::AccessibilityElement;

bool settable(platform::AccessibilityClient& client, const AccessibilityElement& element, std::string_view attribute) {
  const auto answer = client.isAttributeSettable(element, attribute);
  return answer && *answer;
}

std::vector<AccessibilityElement> elementsOf(platform::AccessibilityClient& client, const AccessibilityElement& element,
                                             std::string_view attribute) {
  const auto value = client.copyAttributeValue(element, attribute);
  if (!value) return {};
  return value->elementArray().value_or(std::vector<AccessibilityElement>{});
}

bool inWindow(platform::AccessibilityClient& client, const AccessibilityElement& element, std::uint32_t windowID) {
  const auto window = client.windowNumber(element);
  return window && *window == windowID;
}

std::optional<double> numberIn(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  double number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

}  // namespace

std::optional<Target> Target::of(platform::AccessibilityClient& client, const AccessibilityElement& element) {
  if (settable(client, element, "AXSelectedText")) return Target{element, Kind::text};
  if (!settable(client, element, "AXValue")) return std::nullopt;
  const auto value = client.copyAttributeValue(element, "AXValue");
  if (value && (value->as<double>() != nullptr || value->as<std::int64_t>() != nullptr)) return Target{element, Kind::number};
  return std::nullopt;
}

std::optional<Target> Target::focused(platform::AccessibilityClient& client, std::int32_t owner, std::uint32_t windowID) {
  const auto focused = client.copyAttributeValue(client.applicationElement(owner), "AXFocusedUIElement");
  const auto* element = focused ? focused->as<AccessibilityElement>() : nullptr;
  if (element == nullptr || !inWindow(client, *element, windowID)) return std::nullopt;
  return of(client, *element);
}

std::optional<Target> Target::atPoint(platform::AccessibilityClient& client, std::int32_t owner, std::uint32_t windowID,
                                      platform::DesktopPoint screenPoint) {
  struct Visit {
    AccessibilityElement element;
    int depth = 0;
  };
  std::deque<Visit> queue;
  for (const auto& window : elementsOf(client, client.applicationElement(owner), "AXWindows")) {
    if (inWindow(client, window, windowID)) queue.push_back({window, 0});
  }
  std::optional<Target> deepest;
  int deepestDepth = -1;
  for (std::size_t visited = 0; !queue.empty() && visited < kMaximumElements; ++visited) {
    auto next = std::move(queue.front());
    queue.pop_front();
    const auto frame = client.copyAttributeValue(next.element, "AXFrame");
    const auto* rect = frame ? frame->as<platform::DesktopRect>() : nullptr;
    const bool holds = rect != nullptr && screenPoint.x >= rect->x && screenPoint.y >= rect->y &&
                       screenPoint.x < rect->maxX() && screenPoint.y < rect->maxY();
    // Breadth first: a later element is at least as deep, and drawn over an earlier one of its depth.
    if (holds) {
      if (auto takes = of(client, next.element); takes && next.depth >= deepestDepth) {
        deepest = std::move(takes);
        deepestDepth = next.depth;
      }
    }
    for (auto& child : elementsOf(client, next.element, "AXChildren")) queue.push_back({std::move(child), next.depth + 1});
  }
  return deepest;
}

platform::AccessibilityResult<void> Target::type(platform::AccessibilityClient& client, const std::string& text) const {
  if (kind == Kind::text) return client.setAttributeValue(element, "AXSelectedText", platform::AccessibilityValue::string(text));
  const auto number = numberIn(text);
  if (!number) return std::unexpected(platform::AccessibilityError::illegalArgument);
  return client.setAttributeValue(element, "AXValue", platform::AccessibilityValue::real(*number));
}

}  // namespace wayfern
