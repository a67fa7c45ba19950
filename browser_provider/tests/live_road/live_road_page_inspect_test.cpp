// browser.page.inspect as a program sees it: the stand-in MCP client starts the staged provider, whose program
// inspects a fixture tab through the real broker, native host and stand-in extension in chromium. Within one
// tool call a repeated inspection is unchanged against the first; the next call starts its revisions afresh.
#include <gtest/gtest.h>

#include "browser_provider/tests/live_road/mcp_client_road.hpp"

namespace browser_provider {
namespace {

using namespace live_road;

class LiveRoadPageInspect : public McpClientRoad {};

TEST_F(LiveRoadPageInspect, InspectsFullThenUnchangedWithinOneCall) {
  openTab("/pages/page_inspect_editable.html");
  const std::string findTab = R"(
const shown = (await browser.tabs.list(c)).tabs.find((tab) => tab.url.startsWith(")" +
                              page("/pages/page_inspect_editable.html") + R"("));
const target = {...c, tabId: shown.tabId};
const summary = (result) => ({status: result.status, snapshotId: result.snapshotId,
  projection: result.revision.projection, fullReason: result.revision.fullReason,
  baseSnapshotId: result.revision.baseSnapshotId, elements: result.elements.length,
  buttons: result.elements.filter((element) => element.role === "button").length,
  firstRef: result.elements.length > 0 ? result.elements[0].elementRef : null,
  title: result.document.title, contentTrust: result.contentTrust});
)";
  // A moment after it starts, the browser window's own bar takes its height from the page's viewport
  // (the document's height falls by it): a call of its own first inspects until that height holds.
  const auto played = play(session(
      call(5, program(findTab + R"(
let height = null;
let steady = 0;
for (let round = 0; round < 60 && steady < 5; ++round) {
  const seen = (await browser.page.inspect({target, disableDiffing: true})).elements[0].bounds.height;
  steady = seen === height ? steady + 1 : 0;
  height = seen;
}
return steady;)")) +
      call(3, program(findTab + R"(
const first = summary(await browser.page.inspect({target}));
const second = summary(await browser.page.inspect({target}));
return {first, second};)")) +
      call(4, program(findTab + "return summary(await browser.page.inspect({target, disableDiffing: true}));"))));

  const Json both = played.value(3);
  const auto& first = *both.find("first");
  EXPECT_EQ(*first.findString("status"), "succeeded") << text(both);
  EXPECT_EQ(*first.findString("projection"), "full");
  EXPECT_EQ(*first.findString("fullReason"), "initialCapture");
  EXPECT_EQ(*first.find("buttons"), Json(200));
  EXPECT_TRUE(first.findString("snapshotId")->starts_with("snapshot-"));
  EXPECT_TRUE(first.findString("firstRef")->starts_with("element-"));
  EXPECT_EQ(*first.findString("title"), "Inspect editable");
  EXPECT_EQ(*first.findString("contentTrust"), "untrustedBrowserContent");
  const auto& second = *both.find("second");
  EXPECT_EQ(*second.findString("projection"), "unchanged") << text(both);
  EXPECT_EQ(*second.find("baseSnapshotId"), *first.find("snapshotId"));
  EXPECT_EQ(*second.find("elements"), Json(0));

  // A new tool call has no revision of the tab yet.
  const Json next = played.value(4);
  EXPECT_EQ(*next.findString("projection"), "full") << text(next);
  EXPECT_EQ(*next.findString("fullReason"), "initialCapture");
  EXPECT_EQ(*next.find("elements"), *first.find("elements"));
}

}  // namespace
}  // namespace browser_provider
