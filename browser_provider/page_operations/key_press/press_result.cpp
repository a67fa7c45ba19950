#include "browser_provider/page_operations/key_press/press_result.hpp"

#include "browser_provider/page_operations/key_press/press_input_events.hpp"
#include "browser_provider/prepared_sessions/runner/untrusted_page_result.hpp"

namespace browser_provider {

using foundation::JsonArray;
using foundation::JsonObject;

BrowserProgramJSONValue pressResultJSON(const BrowserPagePressBinding& press, std::int64_t elapsedMilliseconds) {
  const auto* element = std::get_if<BrowserPageActionElementBinding>(&press.pressTarget);
  JsonObject pressTarget{{"kind", "currentFocus"}};
  if (element != nullptr) {
    pressTarget = JsonObject{{"kind", "element"},
                             {"snapshotId", element->snapshotID},
                             {"elementRef", element->elementReference},
                             {"role", element->role},
                             {"name", element->name}};
  }
  JsonArray modifiers;
  for (const auto modifier : press.modifiers) modifiers.emplace_back(rawValue(modifier));
  JsonArray events;
  for (const auto& event : pressInputEvents(press.key, press.modifiers)) events.push_back(event.summaryJSON());
  JsonObject input{{"tabActivation", "notDispatched"},
                   {"focus", element != nullptr ? "DOM.focus" : "currentFocus"},
                   {"events", std::move(events)}};
  return untrustedPageResult(
      {
          {"status", "succeeded"},
          {"target", press.target.jsonValue()},
          {"operation", "press"},
          {"sourceDocument", press.sourceDocument().jsonValue()},
          {"pressTarget", std::move(pressTarget)},
          {"key", rawValue(press.key)},
          {"modifiers", std::move(modifiers)},
          {"input", std::move(input)},
      },
      elapsedMilliseconds, JsonArray{"browser.page.inspect", "browser.page.waitFor", "browser.page.visibleText",
                                     "browser.tabs.list", "browser.page.screenshot"});
}

}  // namespace browser_provider
