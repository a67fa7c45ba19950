#include "browser_provider/element_actions/text_input/fill_result.hpp"

#include "browser_provider/prepared_sessions/runner/untrusted_page_result.hpp"
#include "foundation/text/utf8.hpp"

namespace browser_provider {

using foundation::JsonArray;
using foundation::JsonObject;

BrowserProgramJSONValue fillResultJSON(const BrowserPageFillBinding& fill, std::int64_t elapsedMilliseconds) {
  const bool replace = fill.mode == BrowserPageFillMode::replace;
  const auto& element = fill.element;
  auto control = fill.control.jsonValue();
  if (auto* members = control.ifObject()) {
    members->insert_or_assign("valueReturned", false);
  } else {
    control = JsonObject{};
  }
  const JsonObject input{
      {"tabActivation", "notDispatched"},
      {"focus", "DOM.focus"},
      {"selection", replace ? "Runtime.callFunctionOn" : "preserved"},
      {"insertion", replace && fill.value.empty() ? "Input.dispatchKeyEvent(Delete)" : "Input.insertText"},
      {"verified", true},
  };
  return untrustedPageResult(
      {
          {"status", "succeeded"},
          {"target", element.target.jsonValue()},
          {"operation", replace ? "fill" : "type"},
          {"sourceDocument", element.mainFrame.jsonValue()},
          {"fillTarget", JsonObject{{"snapshotId", element.snapshotID},
                                    {"elementRef", element.elementReference},
                                    {"role", element.role},
                                    {"name", element.name}}},
          {"control", std::move(control)},
          {"valueLength", static_cast<std::int64_t>(foundation::text::utf16Length(fill.value))},
          {"input", input},
      },
      elapsedMilliseconds, JsonArray{"browser.page.waitFor", "browser.page.inspect", "browser.page.visibleText",
                                     "browser.tabs.list", "browser.page.screenshot"});
}

}  // namespace browser_provider
