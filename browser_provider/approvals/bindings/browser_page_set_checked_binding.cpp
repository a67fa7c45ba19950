#include "browser_provider/approvals/bindings/browser_page_set_checked_binding.hpp"

#include "browser_provider/approvals/bindings/raw_value_json.hpp"
#include "browser_provider/page_state/element_binding/browser_page_action_element_binding.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

bool isNativeRadio(BrowserPageCheckedControlKind kind) { return kind == BrowserPageCheckedControlKind::nativeRadio; }

foundation::Json BrowserPageCheckedControlBinding::jsonValue() const {
  return foundation::JsonObject{{"kind", rawValueJSON(kind)},
                                {"checked", checked},
                                {"rawChecked", rawChecked},
                                {"nativeIndeterminate", nativeIndeterminate},
                                {"disabled", disabled},
                                {"visible", visible}};
}

foundation::Json BrowserPageSetCheckedBinding::jsonValue() const {
  return foundation::JsonObject{
      {"frameScope", frameScope ? frameScope->jsonValue() : foundation::Json(nullptr)},
      {"target", target.jsonValue()},
      {"locator", locator},
      {"mainFrame", mainFrame.jsonValue()},
      {"matchedRole", matchedRole},
      {"matchedName", matchedName},
      {"control", control.jsonValue()},
      {"checked", checked},
      {"force", force},
      {"timeoutMilliseconds", timeoutMilliseconds},
  };
}

bool operator==(const BrowserPageSetCheckedBinding& a, const BrowserPageSetCheckedBinding& b) {
  return a.frameScope == b.frameScope && a.target == b.target && isEqual(a.locator, b.locator) &&
         a.mainFrame == b.mainFrame && equalPageText(a.matchedRole, b.matchedRole) &&
         equalPageText(a.matchedName, b.matchedName) && a.control == b.control && a.checked == b.checked &&
         a.force == b.force && a.timeoutMilliseconds == b.timeoutMilliseconds;
}

}  // namespace browser_provider
