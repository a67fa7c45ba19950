#include "browser_provider/locator/click_sequence/element_click_result.hpp"

#include <string>

namespace browser_provider {

namespace {

// The types of the events the mouse dispatch sends for the count.
foundation::JsonArray eventTypes(int clickCount) {
  foundation::JsonArray types{"mouseMoved", "mousePressed", "mouseReleased"};
  if (clickCount != 1) {
    types.emplace_back("mousePressed");
    types.emplace_back("mouseReleased");
  }
  return types;
}

}  // namespace

foundation::Json elementClickResultJSON(const BrowserPageActionElementBinding& binding,
                                        std::int64_t elapsedMilliseconds, int clickCount, BrowserPageClickPoint point) {
  using foundation::JsonObject;
  return JsonObject{
      {"status", "succeeded"},
      {"target", binding.target.jsonValue()},
      {"operation", clickCount == 2 ? "doubleClick" : "click"},
      {"sourceDocument", binding.mainFrame.jsonValue()},
      {"element", JsonObject{{"snapshotId", binding.snapshotID},
                             {"elementRef", binding.elementReference},
                             {"role", binding.role},
                             {"name", binding.name}}},
      {"point", JsonObject{{"x", point.x}, {"y", point.y}}},
      {"input", JsonObject{{"tabActivation", "notDispatched"},
                           {"button", "left"},
                           {"clickCount", clickCount},
                           {"events", eventTypes(clickCount)}}},
      {"elapsedMilliseconds", elapsedMilliseconds},
      {"contentTrust", "untrustedBrowserContent"},
      {"uncertainty", foundation::JsonArray{}},
      {"availableNextSteps",
       foundation::JsonArray{"browser.page.inspect", "browser.page.waitFor", "browser.page.screenshot"}},
      {"decisionRequired", false},
  };
}

}  // namespace browser_provider
