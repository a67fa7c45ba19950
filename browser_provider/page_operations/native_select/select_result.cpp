#include "browser_provider/page_operations/native_select/select_result.hpp"

#include "browser_provider/prepared_sessions/runner/untrusted_page_result.hpp"

namespace browser_provider {

using foundation::JsonArray;
using foundation::JsonObject;

namespace {

JsonArray optionsJSON(const std::vector<BrowserPageSelectOptionState>& options) {
  JsonArray listed;
  for (const auto& option : options) {
    listed.push_back(JsonObject{{"index", option.index}, {"value", option.value}, {"label", option.label}});
  }
  return listed;
}

}  // namespace

BrowserProgramJSONValue selectResultJSON(const BrowserPageSelectBinding& select, std::int64_t elapsedMilliseconds) {
  const auto& element = select.element;
  return untrustedPageResult(
      {
          {"status", "succeeded"},
          {"target", element.target.jsonValue()},
          {"operation", "select"},
          {"sourceDocument", element.mainFrame.jsonValue()},
          {"selectTarget", JsonObject{{"snapshotId", element.snapshotID},
                                      {"elementRef", element.elementReference},
                                      {"role", element.role},
                                      {"name", element.name}}},
          {"control", JsonObject{{"kind", "select"},
                                 {"multiple", select.control.multiple},
                                 {"required", select.control.required},
                                 {"optionCount", static_cast<std::int64_t>(select.control.options.size())}}},
          {"previousSelectedOptions", optionsJSON(selectedOptionStates(select.control.options))},
          {"selectedOptions", optionsJSON(select.resolvedOptions)},
          {"input", JsonObject{{"tabActivation", "notDispatched"},
                               {"selection", "Runtime.callFunctionOn"},
                               {"events", JsonArray{"input", "change"}},
                               {"verified", true}}},
      },
      elapsedMilliseconds, JsonArray{"browser.page.waitFor", "browser.page.inspect", "browser.page.visibleText",
                                     "browser.tabs.list", "browser.page.screenshot"});
}

}  // namespace browser_provider
