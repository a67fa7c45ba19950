#pragma once
// Values the binding tests share.
#include <string_view>

#include "browser_provider/page_state/element_binding/browser_page_action_element_binding.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider::binding_testing {

inline BrowserPageTarget bindingTarget() { return {"instance-1", "connection-1", 7}; }
inline BrowserPageMainFrame bindingDocument() { return {"F1", "L1", "https://shop.example/cart"}; }

inline BrowserPageActionElementBinding elementBinding() {
  return {"snapshot-1", "element-1", bindingTarget(), bindingDocument(), "ax-5", 17, "textbox", "Quantity",
          BrowserPageActionElementResolutionKind::snapshotReference, std::nullopt};
}

inline const char* kElementBindingJSON =
    R"({"snapshotId":"snapshot-1","elementRef":"element-1","mainFrame":{"frameId":"F1","loaderId":"L1",)"
    R"("url":"https://shop.example/cart"},"accessibilityNodeId":"ax-5","backendDOMNodeId":17,"role":"textbox",)"
    R"("name":"Quantity"})";
inline const char* kTargetJSON = R"({"browserInstanceId":"instance-1","connectionId":"connection-1","tabId":7})";
inline const char* kDocumentJSON = R"({"frameId":"F1","loaderId":"L1","url":"https://shop.example/cart"})";

inline foundation::Json bindingJSON(std::string_view text) { return decodeBrowserProgramJSON(text).value(); }

}  // namespace browser_provider::binding_testing
