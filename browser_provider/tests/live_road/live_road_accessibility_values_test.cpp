// Value setting, text selection and a secondary action as a program calls them: the stand-in MCP client
// starts the staged provider, and the calls reach chromium with the stand-in extension through the real
// broker and native host, with no form. A value set in the cross-site frame is read back from a new
// capture; a value made inside the program is proven in place by selecting part of it, and appears in no
// log and no output.
#include <gtest/gtest.h>

#include "browser_provider/tests/live_road/mcp_client_road.hpp"

namespace browser_provider {
namespace {

using namespace live_road;

class LiveRoadAccessibilityValues : public McpClientRoad {
 protected:
  static constexpr std::string_view kPage = "/pages/ax_text_top.html";

  std::string findTab() const {
    return R"(
const shown = (await browser.tabs.list(c)).tabs.find((tab) => tab.url === ")" +
           page(kPage) + R"(");
const target = {...c, tabId: shown.tabId};
const part = (text) => text.length + ":" + text;
const identityOf = (node) => part(String(target.tabId)) + "|" + part(node.targetID ?? "") + "|" +
  part(node.backendDOMNodeID !== null ? String(node.backendDOMNodeID) : node.nodeID);
const committedCapture = async () => {
  const staged = await browser.page.axCanonicalStage({target});
  await browser.page.axCanonicalCommit({target, captureToken: staged.captureToken});
  const node = (role, name) => staged.capture.nodes.find((shown) => shown.role === role && shown.name === name);
  return {captureToken: staged.captureToken, node, named: (role, name) => identityOf(node(role, name))};
};
const indexOf = async (name) => {
  const state = (await browser.page.axState({target, disableDiffing: true})).state;
  const line = state.split("\n").find((shownLine) => shownLine.includes('"name":"' + name + '"'));
  return Number(line.slice(1, line.indexOf("]")));
};
const outcome = async (call) => {
  try { const done = await call(); return done.operation ?? done.status; } catch (error) { return error.message; }
};
)";
  }
};

TEST_F(LiveRoadAccessibilityValues, ValuesAndSelectionsReachTheTopDocumentAndTheCrossSiteFrame) {
  openTab(kPage);
  const auto played = play(session(call(3, program(findTab() + R"(
const secret = ["s3cret", "7731", "name"].join("-");
const capture = await committedCapture();
const token = capture.captureToken;
const city = await outcome(() => browser.page.axCanonicalSetValue({target, captureToken: token,
  identity: capture.named("textbox", "City"), value: "Paris", valueSettable: true}));
const remarks = await outcome(() => browser.page.axCanonicalSelectText({target, captureToken: token,
  identity: capture.named("textbox", "Remarks"), text: "green", prefix: "blue "}));
const grid = await outcome(() => browser.page.axCanonicalSetValue({target, captureToken: token,
  identity: capture.named("tab", "Grid"), value: "true", valueSettable: true}));
const name = await outcome(async () => browser.page.axSetValue({target, index: await indexOf("Name"), value: secret}));
const proof = await outcome(async () => browser.page.axSelectText({target, index: await indexOf("Name"),
  text: "7731", prefix: "s3cret-"}));
const expand = await outcome(async () => browser.page.axSecondaryAction({target, index: await indexOf("More"),
  action: "Expand"}));
const refused = await outcome(async () => browser.page.axSetValue({target, index: await indexOf("Go"), value: "x"}));
const again = await committedCapture();
return {city, remarks, grid, name, proof, expand, refused,
  cityValue: again.node("textbox", "City").value,
  gridSelected: again.node("tab", "Grid").properties.selected?.value ?? null,
  moreExpanded: again.node("button", "More").properties.expanded?.value ?? null};)"))));
  const Json result = played.value(3);
  EXPECT_EQ(*result.findString("city"), "axSetValue") << played.all();
  EXPECT_EQ(*result.findString("remarks"), "axSelectText") << played.all();
  // Only a click selects a tab: the canonical click ran inside the call as its own step, with no form, then
  // the value was in place.
  EXPECT_EQ(*result.findString("grid"), "axSetValue") << played.all();
  EXPECT_EQ(*result.findString("name"), "axSetValue") << played.all();
  EXPECT_EQ(*result.findString("proof"), "axSelectText") << played.all();
  EXPECT_EQ(*result.findString("expand"), "click") << played.all();
  // A button has no value to set: refused by what the capture recorded, before the page is touched.
  EXPECT_EQ(*result.findString("refused"), "browserProgram.stalePageReference") << played.all();
  EXPECT_EQ(*result.find("cityValue"), Json("Paris")) << played.all();
  EXPECT_EQ(*result.find("gridSelected"), Json(true)) << played.all();
  EXPECT_EQ(*result.find("moreExpanded"), Json(true)) << played.all();

  // The value was made inside the program, so its text stands nowhere unless something wrote it down.
  const std::string secret = "s3cret-7731-name";
  EXPECT_EQ(played.all().find(secret), std::string::npos);
  EXPECT_EQ(session_->logs().find(secret), std::string::npos);
  EXPECT_EQ(brokerDiagnostics().find(secret), std::string::npos);
}

}  // namespace
}  // namespace browser_provider
