// The accessibility clicks as a person sees them: the stand-in MCP client starts the staged provider and
// answers each approval form, and a program's click by accessibility index (from browser.page.axState) and
// by snapshot reference (from browser.page.inspect) reach chromium with the stand-in extension through the
// real broker and native host. A declined form ends the run and leaves the page as it was. The fixture page names the last
// click in its title, which the test reads through the broker.
#include <gtest/gtest.h>

#include "browser_provider/tests/live_road/mcp_client_road.hpp"

namespace browser_provider {
namespace {

using namespace live_road;

class LiveRoadAccessibilityClicks : public McpClientRoad {
 protected:
  std::string findTab() const {
    return R"(
const shown = (await browser.tabs.list(c)).tabs.find((tab) => tab.url === ")" +
           page("/pages/ax_pointer_main.html") + R"(");
const target = {...c, tabId: shown.tabId};
const indexOf = async (name) => {
  const state = (await browser.page.axState({target, disableDiffing: true})).state;
  const line = state.split("\n").find((shownLine) => shownLine.includes('"name":"' + name + '"'));
  return Number(line.slice(1, line.indexOf("]")));
};
const referenceOf = async (name) => {
  const inspected = await browser.page.inspect({target, disableDiffing: true});
  const element = inspected.elements.find((shownElement) => shownElement.name === name);
  return {target, snapshotId: inspected.snapshotId, elementRef: element.elementRef};
};
const summary = (clicked) => ({operation: clicked.operation, status: clicked.status});
)";
  }

  // The title of the tab showing the page, once it is `expected` (or the last one seen).
  std::string titleOnceItIs(const std::string& expected) const {
    const auto title = [&]() -> std::string {
      int dispatched = 0;
      const auto tabs = brokerCall(*client_, target(), "tabs", "query", {JsonObject{}}, dispatched);
      for (const auto& tab : tabs.result && tabs.result->ifArray() ? *tabs.result->ifArray() : JsonArray{}) {
        const auto* url = tab.findString("url");
        if (url != nullptr && *url == page("/pages/ax_pointer_main.html")) {
          const auto* shown = tab.findString("title");
          return shown != nullptr ? *shown : "";
        }
      }
      return "<no tab>";
    };
    const auto seen = firstWithin(5s, [&]() -> std::optional<std::string> {
      auto now = title();
      return now == expected ? std::optional(now) : std::nullopt;
    });
    return seen.value_or(title());
  }
};

TEST_F(LiveRoadAccessibilityClicks, ApprovedClicksByIndexAndByReferenceLandAndADeclinedOneNever) {
  openTab("/pages/ax_pointer_main.html");
  const auto played = play(session(
      call(3, program(findTab() + R"(
return await browser.page.axClick({target, index: await indexOf("Send")});)"),
           "form\nanswer decline\n") +
      call(4, program(findTab() + R"(
return summary(await browser.page.axClick({target, index: await indexOf("Save")}));)"),
           "form\nanswer accept\n") +
      call(5, program(findTab() + R"(return summary(await browser.page.click(await referenceOf("Send")));)"),
           "form\nanswer accept\n")));

  // A declined form ends the program's run, asked as the element click it is.
  const Json declined = played.result(3);
  EXPECT_EQ(*declined.find("isError"), Json(true)) << played.all();
  EXPECT_EQ(*declined.find("structuredContent")->findString("reason"), "browserProgram.actionApprovalDeclined");
  EXPECT_EQ(*declined.find("structuredContent")->find("details")->findString("method"), "browser.page.click");
  const Json byIndex = played.value(4);
  EXPECT_EQ(*byIndex.findString("operation"), "click") << played.all();
  EXPECT_EQ(*byIndex.findString("status"), "succeeded");
  const Json byReference = played.value(5);
  EXPECT_EQ(*byReference.findString("operation"), "click") << played.all();
  // Save once, then Send once: the declined click never reached the page.
  EXPECT_EQ(titleOnceItIs("send 1"), "send 1");
}

}  // namespace
}  // namespace browser_provider
