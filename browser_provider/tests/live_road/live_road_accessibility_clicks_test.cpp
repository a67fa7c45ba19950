// The accessibility clicks as a person sees them: the stand-in MCP client starts the staged provider and
// answers each approval form, and a program's click by accessibility index (from browser.page.axState) and
// by snapshot reference (from browser.page.inspect) reach chromium with the stand-in extension through the
// real broker and native host. A declined form ends the run and leaves the page as it was. The canonical
// clicks and scroll ask their forms too and, approved, reach the top document and a cross-site frame. The
// fixture pages name the last click in the tab's title, which the test reads through the broker.
#include <gtest/gtest.h>

#include "browser_provider/tests/live_road/mcp_client_road.hpp"

namespace browser_provider {
namespace {

using namespace live_road;

class LiveRoadAccessibilityClicks : public McpClientRoad {
 protected:
  std::string findTab(std::string_view path = kMainPage) const {
    return R"(
const shown = (await browser.tabs.list(c)).tabs.find((tab) => tab.url === ")" +
           page(path) + R"(");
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
const part = (text) => text.length + ":" + text;
const identityOf = (node) => part(String(target.tabId)) + "|" + part(node.targetID ?? "") + "|" +
  part(node.backendDOMNodeID !== null ? String(node.backendDOMNodeID) : node.nodeID);
const committedCapture = async () => {
  const staged = await browser.page.axCanonicalStage({target});
  await browser.page.axCanonicalCommit({target, captureToken: staged.captureToken});
  const named = (name) => identityOf(staged.capture.nodes.find((node) => node.name === name));
  return {captureToken: staged.captureToken, named};
};
)";
  }

  static constexpr std::string_view kMainPage = "/pages/ax_pointer_main.html";

  // The title of the tab showing `path`, once it is `expected` (or the last one seen).
  std::string titleOnceItIs(const std::string& expected, std::string_view path = kMainPage) const {
    const auto title = [&]() -> std::string {
      int dispatched = 0;
      const auto tabs = brokerCall(*client_, target(), "tabs", "query", {JsonObject{}}, dispatched);
      for (const auto& tab : tabs.result && tabs.result->ifArray() ? *tabs.result->ifArray() : JsonArray{}) {
        const auto* url = tab.findString("url");
        if (url != nullptr && *url == page(path)) {
          const auto* shown = tab.findString("title");
          return shown != nullptr ? *shown : "";
        }
      }
      return "<no tab>";
    };
    const auto seen = firstWithin(kWaitLimit, [&]() -> std::optional<std::string> {
      auto now = title();
      return now == expected ? std::optional(now) : std::nullopt;
    });
    return seen.value_or(title());
  }
};

TEST_F(LiveRoadAccessibilityClicks, ApprovedClicksByIndexAndByReferenceLandAndADeclinedOneNever) {
  openTab(kMainPage);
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

TEST_F(LiveRoadAccessibilityClicks, ApprovedCanonicalClicksReachTheTopDocumentAndTheFrameAndADeclinedOneNever) {
  constexpr std::string_view kTopPage = "/pages/ax_pointer_top.html";
  openTab(kTopPage);
  const auto clickOf = [&](std::string_view name) {
    return program(findTab(kTopPage) + R"(
const capture = await committedCapture();
return summary(await browser.page.axCanonicalClick({target, captureToken: capture.captureToken,
  identity: capture.named(")" + std::string(name) + R"(")}));)");
  };
  const auto played = play(session(
      call(3, clickOf("Top press"), "form\nanswer accept\n") +
      call(4, clickOf("Frame press"), "form\nanswer decline\n") +
      call(5, program(findTab(kTopPage) + R"(
const capture = await committedCapture();
const inFrame = await browser.page.axCanonicalClick({target, captureToken: capture.captureToken,
  identity: capture.named("Frame press")});
const scrolled = await browser.page.axCanonicalScroll({target, captureToken: capture.captureToken,
  identity: capture.named("Long list"), direction: "d", pages: 2});
return {inFrame: inFrame.operation, delta: scrolled.delta};)"),
           "form\nanswer accept\nform\nanswer accept\n")));

  const Json top = played.value(3);
  EXPECT_EQ(*top.findString("operation"), "click") << played.all();
  EXPECT_EQ(*top.findString("status"), "succeeded");
  // A frame node is asked as the point click it is; declined, it ends the run.
  const Json declined = played.result(4);
  EXPECT_EQ(*declined.find("isError"), Json(true)) << played.all();
  EXPECT_EQ(*declined.find("structuredContent")->findString("reason"), "browserProgram.actionApprovalDeclined");
  EXPECT_EQ(*declined.find("structuredContent")->find("details")->findString("method"), "browser.page.clickPoint");
  const Json result = played.value(5);
  EXPECT_EQ(*result.findString("inFrame"), "clickPoint") << played.all();
  EXPECT_EQ(*result.find("delta"), Json(JsonObject{{"x", 0}, {"y", 600}})) << played.all();
  // The frame's button told the top document, which names the press in the tab's title: one press, the
  // approved one.
  EXPECT_EQ(titleOnceItIs("frame press 1", kTopPage), "frame press 1");
}

}  // namespace
}  // namespace browser_provider
