#include "app/computer_use/inspect/canonical_roots.hpp"

#include "app/computer_use/inspect/visible_tree_walk.hpp"

namespace wayfern {
namespace {

using Attribute = ComputerAccessibilityAttribute;
using Found = std::optional<MacOSComputerIdentifiedElement>;

// The role, or nothing for a child the walk would skip as well.
InspectResult<std::optional<std::string>> roleOf(const platform::AccessibilityElement& element,
                                                 const MacOSComputerAccessibilityReader& reader) {
  auto role = reader.readAttributeValue(element, "AXRole", Attribute::role);
  if (!role && isIllegalArgumentRead(role.error())) return std::optional<std::string>{};
  return role;
}

// Shown: not hidden, with a frame of positive size.
InspectResult<bool> isShown(const platform::AccessibilityElement& element, const MacOSComputerAccessibilityReader& reader) {
  FOUNDATION_TRY(hidden, reader.isHidden(element));
  if (hidden) return false;
  FOUNDATION_TRY(frame, reader.readFrame(element));
  return frame.has_value();
}

}  // namespace

InspectResult<std::optional<platform::AccessibilityElement>> menuBarElement(const platform::AccessibilityElement& window,
                                                                            const MacOSComputerAccessibilityReader& reader) {
  COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());
  const auto processID = reader.client->getPid(window);
  if (!processID || *processID <= 0) return std::unexpected(reader.failure(ComputerInspectFailure::Case::windowOwnerInvalid));
  const auto application = reader.client->applicationElement(*processID);
  return reader.copyElementAttribute(application, "AXMenuBar", Attribute::menuBar);
}

InspectResult<Found> openMenuBarItem(const platform::AccessibilityElement& menuBar,
                                     const MacOSComputerAccessibilityReader& reader) {
  FOUNDATION_TRY(items, reader.readVisibleChildren(menuBar));
  Found open;
  for (const auto& item : items.children) {
    COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());
    FOUNDATION_TRY(role, roleOf(item.element, reader));
    if (role != std::optional<std::string>("AXMenuBarItem")) continue;
    FOUNDATION_TRY(menus, reader.readVisibleChildren(item.element));
    bool showsMenu = false;
    for (const auto& menu : menus.children) {
      FOUNDATION_TRY(menuRole, roleOf(menu.element, reader));
      if (menuRole != std::optional<std::string>("AXMenu")) continue;
      FOUNDATION_TRY(shown, isShown(menu.element, reader));
      if (shown) {
        showsMenu = true;
        break;
      }
    }
    if (!showsMenu) continue;
    if (open) return Found{};
    open = MacOSComputerIdentifiedElement{item.element, "m/" + std::to_string(item.index)};
  }
  return open;
}

InspectResult<Found> visibleSheet(const platform::AccessibilityElement& window, const MacOSComputerAccessibilityReader& reader) {
  FOUNDATION_TRY(children, reader.readVisibleChildren(window));
  if (children.incomplete) return Found{};
  Found sheet;
  for (const auto& child : children.children) {
    FOUNDATION_TRY(role, roleOf(child.element, reader));
    COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());
    if (role != std::optional<std::string>("AXSheet")) continue;
    FOUNDATION_TRY(shown, isShown(child.element, reader));
    if (!shown) continue;
    if (sheet) return Found{};
    sheet = MacOSComputerIdentifiedElement{child.element, "0/" + std::to_string(child.index)};
  }
  return sheet;
}

}  // namespace wayfern
