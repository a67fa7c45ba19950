#include "app/computer_use/input/foreground/menu_bar_items.hpp"

namespace wayfern {

bool isMenuBarItem(platform::AccessibilityClient& client, const platform::AccessibilityElement& element) {
  const auto parent = client.copyAttributeValue(element, "AXParent");
  const auto* container = parent ? parent->as<platform::AccessibilityElement>() : nullptr;
  if (container == nullptr) return false;
  return client.copyAttributeValue(*container, "AXRole") == platform::AccessibilityValue::string("AXMenuBar");
}

}  // namespace wayfern
