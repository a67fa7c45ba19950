// The object a successful element click returns to the program.
#include <gtest/gtest.h>

#include "browser_provider/locator/click_sequence/element_click_result.hpp"
#include "browser_provider/values/json/browser_program_json_testing.hpp"

namespace browser_provider {
namespace {

TEST(ElementClickResult, ReportsTheClickOrDoubleClickWithItsEvents) {
  BrowserPageActionElementBinding binding;
  binding.snapshotID = "snapshot-1";
  binding.elementReference = "e12";
  binding.target = BrowserPageTarget{"instance", "connection", 7};
  binding.mainFrame = BrowserPageMainFrame{"main", "loader", "https://example.test/"};
  binding.role = "button";
  binding.name = "Save";
  const std::string common =
      R"("status":"succeeded","target":{"browserInstanceId":"instance","connectionId":"connection","tabId":7},)"
      R"("sourceDocument":{"frameId":"main","loaderId":"loader","url":"https://example.test/"},)"
      R"("element":{"snapshotId":"snapshot-1","elementRef":"e12","role":"button","name":"Save"},)"
      R"("point":{"x":10.0,"y":20.5},"elapsedMilliseconds":42,"contentTrust":"untrustedBrowserContent",)"
      R"("uncertainty":[],"availableNextSteps":["browser.page.inspect","browser.page.waitFor",)"
      R"("browser.page.screenshot"],"decisionRequired":false,)";
  struct Case {
    int clickCount;
    std::string rest;
  };
  const Case cases[] = {
      {1, R"("operation":"click","input":{"tabActivation":"notDispatched","button":"left","clickCount":1,)"
          R"("events":["mouseMoved","mousePressed","mouseReleased"]}})"},
      {2, R"("operation":"doubleClick","input":{"tabActivation":"notDispatched","button":"left","clickCount":2,)"
          R"("events":["mouseMoved","mousePressed","mouseReleased","mousePressed","mouseReleased"]}})"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(elementClickResultJSON(binding, 42, test.clickCount, {10, 20.5}), testJSON("{" + common + test.rest))
        << test.clickCount;
  }
}

}  // namespace
}  // namespace browser_provider
