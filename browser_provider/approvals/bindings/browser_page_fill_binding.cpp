#include "browser_provider/approvals/bindings/browser_page_fill_binding.hpp"

#include "browser_provider/approvals/bindings/raw_value_json.hpp"

namespace browser_provider {

bool operator==(const BrowserPageFillRequest& a, const BrowserPageFillRequest& b) {
  return a.target == b.target && a.snapshotID == b.snapshotID && a.elementReference == b.elementReference &&
         equalPageText(a.value, b.value);
}

foundation::Json BrowserPageFillControlBinding::jsonValue() const {
  foundation::JsonObject rendered{{"kind", rawValueJSON(kind)}, {"nodeName", nodeName}, {"sensitive", sensitive}};
  if (inputType) rendered.emplace("inputType", *inputType);
  if (maximumLength) rendered.emplace("maximumLength", *maximumLength);
  return rendered;
}

bool operator==(const BrowserPageFillControlBinding& a, const BrowserPageFillControlBinding& b) {
  return a.kind == b.kind && equalPageText(a.nodeName, b.nodeName) && a.inputType == b.inputType &&
         a.maximumLength == b.maximumLength && a.sensitive == b.sensitive;
}

foundation::Json BrowserPageFillBinding::jsonValue() const {
  return foundation::JsonObject{
      {"element", element.jsonValue()}, {"control", control.jsonValue()}, {"value", value}, {"mode", rawValueJSON(mode)}};
}

bool operator==(const BrowserPageFillBinding& a, const BrowserPageFillBinding& b) {
  return a.element == b.element && a.control == b.control && equalPageText(a.value, b.value) &&
         a.mode == b.mode;
}

}  // namespace browser_provider
