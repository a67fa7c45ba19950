#include "browser_provider/approvals/bindings/browser_page_text_input_binding.hpp"

#include "browser_provider/page_state/element_binding/browser_page_action_element_binding.hpp"

namespace browser_provider {

foundation::Json BrowserPageTextInputBinding::jsonValue() const {
  return foundation::JsonObject{
      {"target", target.jsonValue()}, {"sourceDocument", sourceDocument.jsonValue()}, {"text", text}};
}

bool operator==(const BrowserPageTextInputBinding& a, const BrowserPageTextInputBinding& b) {
  return a.target == b.target && a.sourceDocument == b.sourceDocument && equalPageText(a.text, b.text);
}

}  // namespace browser_provider
