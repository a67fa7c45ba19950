// browser.page.axState and the canonical token calls as a program sees them: the stand-in MCP client starts
// the staged provider, whose program reads a fixture tab through the real broker, native host and stand-in
// extension in chromium. The first state is full, a repeated one unchanged; a staged capture commits once.
#include <gtest/gtest.h>

#include "browser_provider/tests/live_road/mcp_client_road.hpp"

namespace browser_provider {
namespace {

using namespace live_road;

class LiveRoadAccessibilityState : public McpClientRoad {};

TEST_F(LiveRoadAccessibilityState, StateFullThenUnchangedAndACaptureStagedAndCommitted) {
  openTab("/pages/ax_store_state.html");
  const std::string findTab = R"(
const shown = (await browser.tabs.list(c)).tabs.find((tab) => tab.url.startsWith(")" +
                              page("/pages/ax_store_state.html") + R"("));
const target = {...c, tabId: shown.tabId};
)";
  const auto played = play(session(call(3, program(findTab + R"(
const first = await browser.page.axState({target});
const second = await browser.page.axState({target});
const staged = await browser.page.axCanonicalStage({target});
const committed = await browser.page.axCanonicalCommit({target, captureToken: staged.captureToken});
const again = await browser.page.axCanonicalCommit({target, captureToken: staged.captureToken})
  .then(() => "committed twice", (error) => String(error && (error.message || error.code || error)));
return {first: first.state, firstStatus: first.status, decisionRequired: first.decisionRequired,
  uncertainty: first.uncertainty, second: second.state, token: staged.captureToken,
  documentKey: staged.documentKey, nodes: staged.capture.nodes.length, committed, again};)"))));

  const Json result = played.value(3);
  EXPECT_EQ(*result.findString("firstStatus"), "succeeded") << text(result);
  EXPECT_TRUE(result.findString("first")->starts_with("Accessibility state (main frame)\n")) << text(result);
  EXPECT_NE(result.findString("first")->find("\n[0] "), std::string::npos) << text(result);
  EXPECT_NE(result.findString("first")->find(R"("name":"More options")"), std::string::npos) << text(result);
  EXPECT_EQ(*result.find("decisionRequired"), Json(false));
  EXPECT_EQ(*result.find("uncertainty"), Json(foundation::JsonArray{}));
  EXPECT_EQ(*result.findString("second"), "No accessibility-tree change.");
  EXPECT_TRUE(result.findString("token")->starts_with("ax-capture-")) << text(result);
  EXPECT_TRUE(result.findString("documentKey")->starts_with(R"({"frames":[[)")) << text(result);
  EXPECT_NE(*result.find("nodes"), Json(0));
  EXPECT_EQ(*result.find("committed"), Json(foundation::JsonObject{{"committed", true}}));
  // The token was consumed: the program sees a stale reference.
  EXPECT_EQ(*result.findString("again"), "browserProgram.stalePageReference") << text(result);
}

}  // namespace
}  // namespace browser_provider
