#include "browser_provider/page_state/element_binding/browser_page_action_element_binding.hpp"

#include "foundation/text/utf8.hpp"

namespace browser_provider {

foundation::Json BrowserPageActionElementBinding::jsonValue() const {
  foundation::JsonObject rendered{
      {"snapshotId", snapshotID},
      {"elementRef", elementReference},
      {"mainFrame", mainFrame.jsonValue()},
      {"accessibilityNodeId", accessibilityNodeID},
      {"backendDOMNodeId", backendDOMNodeID},
      {"role", role},
      {"name", name},
  };
  if (frameScope) rendered.emplace("frameScope", frameScope->jsonValue());
  return rendered;
}

bool equalPageText(const std::string& a, const std::string& b) {
  return a == b || foundation::text::canonicallyEquivalent(a, b);
}

bool isEqual(const BrowserPageActionElementBinding& a, const BrowserPageActionElementBinding& b) {
  return a.snapshotID == b.snapshotID && a.elementReference == b.elementReference && a.target == b.target &&
         a.mainFrame == b.mainFrame && a.accessibilityNodeID == b.accessibilityNodeID &&
         a.backendDOMNodeID == b.backendDOMNodeID && equalPageText(a.role, b.role) && equalPageText(a.name, b.name) &&
         a.resolutionKind == b.resolutionKind && a.frameScope == b.frameScope;
}

}  // namespace browser_provider
