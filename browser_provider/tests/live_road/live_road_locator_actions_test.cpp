// The locator actions as a person sees them: the stand-in MCP client starts the staged provider and answers
// each approval form, and the programs' locator calls reach chromium with the stand-in extension through
// the real broker and native host. A declined form leaves the page as it was; what an approved form sends
// arrives at the fixture server exactly as approved.
#include <gtest/gtest.h>

#include <thread>

#include "browser_provider/tests/live_road/mcp_client_road.hpp"
#include "foundation/testing/eventually.hpp"

namespace browser_provider {
namespace {

using foundation::testing::kWaitLimit;
using namespace live_road;

class LiveRoadLocatorActions : public McpClientRoad {
 protected:
  // The program lines that name the tab showing `path` (the locator actions page) as `target`.
  std::string findTab(std::string_view path = "/pages/locator_actions.html") const {
    return R"(
const shown = (await browser.tabs.list(c)).tabs.find((tab) => tab.url.startsWith(")" +
           page(path) + R"("));
const target = {...c, tabId: shown.tabId};
const at = (selector) => browser.page.locator({target, selector});
const received = () => at("#received").textContent();
)";
  }

  // The requests for the form's target the fixture server received, waiting a little for the first.
  std::vector<std::string> formSubmissions() const {
    std::vector<std::string> submitted;
    for (const auto giveUp = std::chrono::steady_clock::now() + kWaitLimit;
         submitted.empty() && std::chrono::steady_clock::now() < giveUp;) {
      for (const auto& request : pages_->requests()) {
        if (request.target.starts_with("/pages/done.html?")) submitted.push_back(request.method + " " + request.target);
      }
      if (submitted.empty()) std::this_thread::sleep_for(100ms);
    }
    return submitted;
  }
};

TEST_F(LiveRoadLocatorActions, FormIsSentWithExactlyTheApprovedValues) {
  openTab("/pages/locator_actions.html");
  const auto played = play(session(
      call(3, program(findTab() + R"(return await at("#name").fill("Bea Cox & co/1");)"), "form\nanswer accept\n") +
      call(4, program(findTab() + R"(return await attempt(() => at("#note").type("never sent"));)"),
           "form\nanswer decline\n") +
      call(5, program(findTab() + R"(return await at("#code").fill("42");)"), "form\nanswer accept\n") +
      call(6, program(findTab() + R"(
const before = await received();
const sent = await browser.page.getByRole({target, role: "button", name: "Send"}).click();
return {before, sent};)"),
           "form\nanswer accept\n")));

  const Json filled = played.value(3);
  EXPECT_EQ(*filled.findString("status"), "succeeded") << text(filled);
  // The result reports the fill, never the value.
  EXPECT_EQ(text(filled).find("Bea Cox"), std::string::npos) << text(filled);
  const Json declined = played.result(4);
  EXPECT_NE(text(declined).find("browserProgram.actionApprovalDeclined"), std::string::npos) << text(declined);
  EXPECT_EQ(*played.value(5).findString("status"), "succeeded");
  const Json sending = played.value(6);
  EXPECT_EQ(*sending.findString("before"), "");
  EXPECT_EQ(*sending.find("sent")->findString("operation"), "click") << text(sending);
  EXPECT_EQ(*sending.find("sent")->find("input")->find("tabActivation"), Json("notDispatched"));

  // The declined text never reached the page: the note goes out empty.
  EXPECT_EQ(formSubmissions(), std::vector<std::string>{"GET /pages/done.html?name=Bea+Cox+%26+co%2F1&note=&code=42"});
}

TEST_F(LiveRoadLocatorActions, DeclinedClickSendsNothingAndAnApprovedOneClicksOnce) {
  openTab("/pages/locator_actions.html");
  const std::string save = R"(browser.page.getByRole({target, role: "button", name: "Save"}))";
  const auto played = play(session(
      call(3, program(findTab() + "return await attempt(() => " + save + ".click());"), "form\nanswer decline\n") +
      call(4, program(findTab() + "const untouched = await received(); const clicked = await " + save +
                      ".click(); return {untouched, clicked, after: await received()};"),
           "form\nanswer accept\n") +
      // Two buttons match: the call fails before any form is shown.
      call(5, program(findTab() + R"(return await attempt(() => at(".twin").click());)"))));

  EXPECT_NE(text(played.result(3)).find("browserProgram.actionApprovalDeclined"), std::string::npos)
      << played.all();
  const Json value = played.value(4);
  EXPECT_EQ(*value.findString("untouched"), "") << text(value);
  EXPECT_EQ(*value.findString("after"), "mousedown:save mouseup:save click:save") << text(value);
  const Json& clicked = *value.find("clicked");
  EXPECT_EQ(*clicked.find("input")->find("events"), Json(JsonArray{"mouseMoved", "mousePressed", "mouseReleased"}));
  EXPECT_TRUE(clicked.find("element")->findString("elementRef")->starts_with("locator-element-")) << text(clicked);
  const Json strict = played.value(5);
  EXPECT_EQ(*strict.findString("failed"), "browserProgram.locatorResolutionFailed") << text(strict);
}

// A click whose mousedown opens an alert is interrupted by the dialog: the click may have landed, so the call
// says its outcome is unknown.
TEST_F(LiveRoadLocatorActions, ClickThatOpensADialogHasAnUnknownOutcome) {
  openTab("/pages/locator_actions.html");
  const auto played = play(session(call(3, program(findTab() + R"(return await attempt(() => at("#alert").click());)"),
                                        "form\nanswer accept\n")));
  const Json value = played.value(3);
  EXPECT_EQ(*value.findString("failed"), "browserProgram.outcomeUnknownAfterDispatch") << text(value);
  const auto evidence = text(*value.find("evidence"));
  EXPECT_TRUE(evidence.find("mousePressed: ") != std::string::npos ||
              evidence.find("mouseReleased: ") != std::string::npos)
      << evidence;
}

TEST_F(LiveRoadLocatorActions, PressSelectionAndMediaDownloadRunAfterTheirFormsAndTheDownloadEndsItsWait) {
  openTab("/pages/locator_actions.html");
  openTab("/pages/media_downloads.html");
  const auto played = play(session(
      call(3, program(findTab() + R"(return await attempt(() => at("#name").press("Tab"));)"),
           "form\nanswer decline\n") +
      call(4, program(findTab() + R"(
const pressed = await at("#name").press("Tab", {modifiers: ["Shift"]});
return {pressed, after: await received()};)"),
           "form\nanswer accept\n") +
      call(5, program(findTab() + R"(
const selected = await at("#size").selectOption({label: "Medium"});
return {selected, value: await browser.page.evaluate({target}, () => document.getElementById("size").value)};)"),
           "form\nanswer accept\n") +
      // The wait registered before the download is the one the download finishes.
      call(6, program(findTab("/pages/media_downloads.html") + R"(
const waiting = browser.downloads.waitFor({target, timeoutMs: 20000});
const started = await at("#inline-image").downloadMedia();
const download = await waiting;
return {started, state: download.state, path: await download.path()};)"),
           "form\nanswer accept\n")));

  EXPECT_NE(text(played.result(3)).find("browserProgram.actionApprovalDeclined"), std::string::npos)
      << played.all();
  const Json pressing = played.value(4);
  // The declined press sent nothing; the approved one sent Shift and Tab.
  EXPECT_EQ(*pressing.findString("after"), "keydown:Shift+Shift:name keydown:Shift+Tab:name") << text(pressing);
  const Json selecting = played.value(5);
  EXPECT_EQ(*selecting.findString("value"), "m") << text(selecting);
  const Json downloading = played.value(6);
  EXPECT_EQ(*downloading.find("started"), Json(JsonObject{})) << played.all();
  EXPECT_EQ(*downloading.findString("state"), "complete") << text(downloading);
  EXPECT_NE(downloading.findString("path"), nullptr) << text(downloading);
}

}  // namespace
}  // namespace browser_provider
