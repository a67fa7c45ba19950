#include "browser_provider/page_state/element_binding/browser_page_located_element.hpp"

#include "browser_provider/page_state/element_binding/browser_page_action_element_binding.hpp"

namespace browser_provider {

bool isEqual(const BrowserPageLocatedElement& a, const BrowserPageLocatedElement& b) {
  return a.target == b.target && a.mainFrame == b.mainFrame && a.accessibilityNodeID == b.accessibilityNodeID &&
         a.backendDOMNodeID == b.backendDOMNodeID && equalPageText(a.role, b.role) && equalPageText(a.name, b.name) &&
         a.frameScope == b.frameScope;
}

}  // namespace browser_provider
