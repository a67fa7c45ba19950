#include "app/computer_use/pointer_input/pointer_element_action_at_point.hpp"

#include <algorithm>
#include <array>
#include <deque>
#include <string_view>
#include <vector>

#include "app/computer_use/element_model/element_roles.hpp"
#include "app/computer_use/input/foreground/exact_window_foreground_preparer.hpp"
#include "app/computer_use/input/foreground/menu_bar_items.hpp"

namespace wayfern {

namespace {

using platform::AccessibilityElement;

// Roles a click passes through to the element around them: text, images and the containers that only
// arrange what they hold.
constexpr std::array<std::string_view, 13> kPassThroughRoles{
    "AXStaticText", "AXImage",    "AXGroup",     "AXUnknown",       "AXLayeredPane",     "AXRootPane", "AXGlassPane",
    "AXEmbedded",   "AXHeader",   "AXFooter",    "AXHtmlContainer", "AXRedundantObject", "AXForm"};

std::vector<AccessibilityElement> elementsOf(platform::AccessibilityClient& client, const AccessibilityElement& element,
                                             std::string_view attribute) {
  const auto value = client.copyAttributeValue(element, attribute);
  if (!value) return {};
  return value->elementArray().value_or(std::vector<AccessibilityElement>{});
}

bool holds(platform::AccessibilityClient& client, const AccessibilityElement& element, platform::DesktopPoint point) {
  const auto frame = client.copyAttributeValue(element, "AXFrame");
  const auto* rect = frame ? frame->as<platform::DesktopRect>() : nullptr;
  return rect != nullptr && point.x >= rect->x && point.y >= rect->y && point.x < rect->maxX() && point.y < rect->maxY();
}

std::optional<ComputerPointerElementActivation> declaredActivation(platform::AccessibilityClient& client,
                                                                   const AccessibilityElement& element) {
  const auto names = client.copyActionNames(element);
  if (!names) return std::nullopt;
  const auto declares = [&](std::string_view name) { return std::ranges::find(*names, name) != names->end(); };
  if (declares("AXPick")) return ComputerPointerElementActivation::pick;
  if (declares("AXPress")) return ComputerPointerElementActivation::press;
  return std::nullopt;
}

bool opensAMenu(platform::AccessibilityClient& client, const AccessibilityElement& element) {
  const auto role = client.copyAttributeValue(element, "AXRole");
  const auto* name = role ? role->as<std::string>() : nullptr;
  return name != nullptr && isMenuOpeningRole(*name);
}

template <std::size_t N>
bool hasRoleAmong(platform::AccessibilityClient& client, const AccessibilityElement& element,
                  const std::array<std::string_view, N>& roles) {
  const auto role = client.copyAttributeValue(element, "AXRole");
  const auto* name = role ? role->as<std::string>() : nullptr;
  return name != nullptr && std::ranges::find(roles, *name) != roles.end();
}

}  // namespace

template <typename Chain>
std::optional<MacOSComputerPointerElementAction> MacOSComputerPointerElementActionAtPoint::actionAlong(std::uint32_t windowID,
                                                                                                    Chain&& chain) const {
  for (auto element = chain(); element; element = chain()) {
    if (const auto activation = declaredActivation(client_, *element)) {
      // A menu opened behind the person's window would take their pointer and keyboard; a menu bar's
      // item opens its menu with its window brought to the front, as a menu bar is used.
      if (*activation == ComputerPointerElementActivation::press && opensAMenu(client_, *element) &&
          activation_.activeWindow() != windowID) {
        if (!isMenuBarItem(client_, *element)) return std::nullopt;
        const auto owner = client_.getPid(*element);
        if (!owner) return std::nullopt;
        return MacOSComputerPointerElementAction{*element, *activation, true, windowID, *owner};
      }
      return MacOSComputerPointerElementAction{*element, *activation};
    }
    if (!hasRoleAmong(client_, *element, kPassThroughRoles)) return std::nullopt;
  }
  return std::nullopt;
}

std::optional<MacOSComputerPointerElementAction> MacOSComputerPointerElementActionAtPoint::at(
    std::int32_t owner, std::uint32_t windowID, platform::DesktopPoint screenPoint, const std::stop_token& cancellation) const {
  struct Visit {
    AccessibilityElement element;
    int depth = 0;
    std::optional<std::size_t> parent;  // in `visited`
  };
  std::deque<Visit> queue;
  for (const auto& window : elementsOf(client_, client_.applicationElement(owner), "AXWindows")) {
    const auto number = client_.windowNumber(window);
    if (number && *number == windowID) queue.push_back({window, 0, std::nullopt});
  }
  std::vector<Visit> visited;
  std::optional<std::size_t> deepest;
  while (!queue.empty() && visited.size() < kMaximumElements) {
    if (cancellation.stop_requested()) return std::nullopt;
    visited.push_back(std::move(queue.front()));
    queue.pop_front();
    const auto index = visited.size() - 1;
    const auto& next = visited[index];
    // Breadth first: a later element is at least as deep, and drawn over an earlier one of its depth.
    if (holds(client_, next.element, screenPoint) && (!deepest || next.depth >= visited[*deepest].depth)) deepest = index;
    for (auto& child : elementsOf(client_, next.element, "AXChildren")) queue.push_back({std::move(child), next.depth + 1, index});
  }
  auto at = deepest;
  return actionAlong(windowID, [&]() -> std::optional<AccessibilityElement> {
    if (!at) return std::nullopt;
    auto element = visited[*at].element;
    at = visited[*at].parent;
    return element;
  });
}

std::optional<MacOSComputerPointerElementAction> MacOSComputerPointerElementActionAtPoint::of(
    std::uint32_t windowID, const AccessibilityElement& element) const {
  std::optional<AccessibilityElement> next = element;
  int depth = 0;
  return actionAlong(windowID, [&]() -> std::optional<AccessibilityElement> {
    if (!next || depth++ >= kLongestAncestry) return std::nullopt;
    auto current = std::move(*next);
    const auto parent = client_.copyAttributeValue(current, "AXParent");
    const auto* held = parent ? parent->as<AccessibilityElement>() : nullptr;
    next = held != nullptr ? std::optional(*held) : std::nullopt;
    return current;
  });
}

std::expected<void, ComputerPointerRoutingFailure> MacOSComputerPointerElementActionAtPoint::perform(
    const MacOSComputerPointerElementAction& action) const {
  // Held through the press: its end gives the person back the keyboard the activation took.
  MacOSComputerExactWindowForegroundPreparer::Moment moment;
  if (action.inForeground) {
    auto prepared = MacOSComputerExactWindowForegroundPreparer(activation_, pause_).prepare(action.windowID, action.owner, {});
    if (!prepared) return std::unexpected(foregroundPreparationFailure<ComputerPointerRoutingFailure>(prepared.error()));
    moment = std::move(*prepared);
  }
  const auto name = action.activation == ComputerPointerElementActivation::pick ? "AXPick" : "AXPress";
  const auto done = client_.performAction(action.element, name);
  if (done) return {};
  const auto code = AccessibilityFailureCode::fromStatus(platform::accessibilityStatus(done.error()));
  ComputerPointerRoutingFailure refused(ComputerPointerRoutingFailure::Case::backgroundRouting);
  refused.routing = ComputerScrollWindowRoutingFailure::accessibility(
      ComputerScrollWindowRoutingFailure::Case::accessibilityFocusWriteFailed, code);
  return std::unexpected(std::move(refused));
}

}  // namespace wayfern
