// page.visibleText and the DOM state read in chromium: fixture pages with a same-site frame, forty frames,
// a frame of the other site and a page of many buttons; a scripted connection in front of the browser
// for a child frame the debugger cannot reach and a frame list that changes during the read.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "browser_provider/locator/dom_references/dom_frame_capture.hpp"
#include "browser_provider/locator/dom_references/dom_pointer_action.hpp"
#include "browser_provider/locator/frame_scope/testing/locator_frame_page_bed.hpp"
#include "browser_provider/page_operations/pointer_click/page_pointer_clicker.hpp"
#include "browser_provider/page_state/dom_state/dom_state_read.hpp"
#include "browser_provider/page_state/invocation_context_fixtures.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"
#include "browser_provider/visible_text/visible_text_reader.hpp"
#include "foundation/testing/eventually.hpp"

namespace browser_provider {
namespace {

using foundation::testing::kWaitLimit;
using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using VisibleTextAnswer = testing::ScriptedPageCommands::Answer;

std::vector<std::string> blockTexts(const Json& result) {
  std::vector<std::string> texts;
  for (const auto& block : *result.find("blocks")->ifArray()) texts.push_back(*block.findString("text"));
  return texts;
}

bool listsText(const std::vector<std::string>& texts, const std::string& text) {
  return std::ranges::find(texts, text) != texts.end();
}

std::int64_t integerAt(const Json& object, std::string_view key) { return *object.find(key)->ifInteger(); }

class VisibleTextBed : public testing::LocatorFramePageBed {
 protected:
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> readText(PageSessionConnection* connection = nullptr) {
    const CorvaneZurireviVisibleTextReader reader(clock_.now() + kVisibleTextReadTime);
    return reader.read(connection != nullptr ? *connection : *chromium_, clock_, target(), *invocation_);
  }

  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> readState() {
    const BrowserDOMElementCapture capture = [&] {
      return run([](CorvaneZurireviDebuggerPageSession& s) { return captureDOMCUAFrames(s); });
    };
    return readDOMState(capture, target(), "session-1", store_);
  }

  std::unique_ptr<BrowserProgramInvocationContext> invocation_ = page_state_testing::newInvocationContext();
  BrowserDOMCUAReferenceStore store_;
};

TEST_F(VisibleTextBed, ReadsTheMainFrameAndItsSameSiteFrameWithinTheBudget) {
  openPage("visible_text_frames.html");
  auto result = readText();
  ASSERT_TRUE(result) << testing::failureReason(result.error());
  EXPECT_EQ(*result->findString("status"), "succeeded");
  const auto& frames = *result->find("frames")->ifArray();
  ASSERT_EQ(frames.size(), 2U);
  EXPECT_EQ(*frames[0].find("isMain"), Json(true));
  EXPECT_EQ(*frames[1].find("isMain"), Json(false));
  EXPECT_EQ(*result->find("document")->findString("title"), "Visible text frames");
  const auto texts = blockTexts(*result);
  for (const auto* shown : {"Visible heading", "Main paragraph with bold words.", "bold", "Icon only", "Next page",
                            "Child frame paragraph", "Child button"}) {
    EXPECT_TRUE(listsText(texts, shown)) << shown;
  }
  for (const auto* hidden : {"Hidden paragraph", "Hidden button", "Invisible paragraph", "Far below the viewport"}) {
    EXPECT_FALSE(listsText(texts, hidden)) << hidden;
  }
  for (const auto& block : *result->find("blocks")->ifArray()) {
    EXPECT_NE(block.findString("elementRef"), nullptr);
    EXPECT_NE(block.findString("frameId"), nullptr);
  }
  // An input's value never shows, not even as an attribute.
  EXPECT_EQ(encodedData(*result)->find("secret-fixture"), std::string::npos);
  const auto& truncation = *result->find("truncation");
  EXPECT_EQ(integerAt(truncation, "serializedCharacters"),
            integerAt(frames[0], "serializedCharacters") + integerAt(frames[1], "serializedCharacters") + 1);
  EXPECT_LE(integerAt(truncation, "serializedCharacters"), 20'000);
  EXPECT_EQ(integerAt(truncation, "sourceFrameCount"), 2);
  EXPECT_EQ(integerAt(truncation, "maximumCharacters"), 20'000);
  EXPECT_EQ(*result->find("uncertainty"), Json(JsonArray{}));
  EXPECT_EQ(*result->find("decisionRequired"), Json(false));
}

TEST_F(VisibleTextBed, ReadsAtMostThirtyTwoFramesOfForty) {
  openPage("visible_text_forty_frames.html");
  auto result = readText();
  ASSERT_TRUE(result) << testing::failureReason(result.error());
  const auto& truncation = *result->find("truncation");
  EXPECT_EQ(integerAt(truncation, "sourceFrameCount"), 40);
  EXPECT_LE(integerAt(truncation, "projectedFrameCount"), 32);
  const auto& reasons = *truncation.find("reasons")->ifArray();
  EXPECT_NE(std::ranges::find(reasons, Json("frameLimit")), reasons.end());
  EXPECT_EQ(*result->findString("status"), "partial");
  const auto& uncertainty = *result->find("uncertainty")->ifArray();
  EXPECT_NE(std::ranges::find(uncertainty, Json("The Provider frame projection limit was reached.")),
            uncertainty.end());
  // The children share fifty elements: the read stops once they are spent.
  std::int64_t childElements = 0;
  for (const auto& frame : *result->find("frames")->ifArray()) {
    if (*frame.find("isMain") == Json(false)) childElements += integerAt(frame, "emittedElementCount");
  }
  EXPECT_LE(childElements, 50);
}

// With site isolation the tab's own frame tree does not list the other site's frame at all, so it is
// neither projected nor reported unavailable: what this chromium does, recorded.
TEST_F(VisibleTextBed, AFrameOfTheOtherSiteIsNotInTheTabsFrameList) {
  openPage("visible_text_cross_site.html");
  auto result = readText();
  ASSERT_TRUE(result) << testing::failureReason(result.error());
  const auto& truncation = *result->find("truncation");
  EXPECT_EQ(integerAt(truncation, "sourceFrameCount"), 2);
  EXPECT_EQ(*truncation.find("unavailableFrames"), Json(JsonArray{}));
  for (const auto& frame : *result->find("frames")->ifArray()) {
    EXPECT_EQ(frame.findString("url")->find("site-b.test"), std::string::npos);
  }
  EXPECT_TRUE(listsText(blockTexts(*result), "Main frame beside a frame of the other site"));
}

TEST_F(VisibleTextBed, AResultTooLargeToCarryBackFailsBeforeAnythingIsRecorded) {
  openPage("visible_text_forty_frames.html");
  // Four child frames whose addresses are each just under the 256 KiB a frame's address may have.
  EXPECT_EQ(evaluateInPage("for (const owner of [...document.querySelectorAll('iframe')].slice(0, 4)) "
                           "owner.contentWindow.history.replaceState(null, '', '?' + 'x'.repeat(260000)); true"),
            Json(true));
  auto result = readText();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code(), "browserProgram.resourceLimit");
}

TEST_F(VisibleTextBed, AChildFrameTheDebuggerCannotReachIsListedAndTheRestRead) {
  openPage("visible_text_forty_frames.html");
  auto mainFrameID = std::make_shared<std::string>();
  auto failed = std::make_shared<std::string>();
  auto connection = scripted([=](const testing::ScriptedPageCommand& command) -> std::optional<VisibleTextAnswer> {
    if (command.method != "Page.createIsolatedWorld") return std::nullopt;
    const auto frameID = *command.parameters.findString("frameId");
    if (mainFrameID->empty()) *mainFrameID = frameID;
    if (frameID == *mainFrameID || !failed->empty()) return std::nullopt;
    *failed = frameID;
    return std::unexpected(BrowserProgramFailure::debuggerCommandFailed("Page.createIsolatedWorld", "-32000",
                                                                        "No frame for given id found"));
  });
  auto result = readText(&connection);
  ASSERT_TRUE(result) << testing::failureReason(result.error());
  const auto& unavailable = *result->find("truncation")->find("unavailableFrames")->ifArray();
  ASSERT_EQ(unavailable.size(), 1U);
  EXPECT_EQ(*unavailable[0].findString("frameId"), *failed);
  EXPECT_EQ(*unavailable[0].findString("reason"), "browserProgram.debuggerCommandFailed");
  EXPECT_GE(result->find("frames")->ifArray()->size(), 3U);
  const auto& reasons = *result->find("truncation")->find("reasons")->ifArray();
  EXPECT_NE(std::ranges::find(reasons, Json("frameProjectionUnavailable")), reasons.end());
  const auto& uncertainty = *result->find("uncertainty")->ifArray();
  EXPECT_EQ(uncertainty.back(),
            Json("One or more child frames could not be projected by the current Chrome debugger session."));
}

TEST_F(VisibleTextBed, AFrameListThatChangesDuringTheReadFailsIt) {
  openPage("visible_text_frames.html");
  auto listings = std::make_shared<int>(0);
  auto connection = scripted([=](const testing::ScriptedPageCommand& command) -> std::optional<VisibleTextAnswer> {
    if (command.method != "Page.getFrameTree" || ++*listings < 2) return std::nullopt;
    return VisibleTextAnswer(Json(JsonObject{
        {"frameTree",
         JsonObject{{"frame", JsonObject{{"id", "other"}, {"loaderId", "L"}, {"url", "http://x.test/"}}}}}}));
  });
  auto result = readText(&connection);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code(), "browserProgram.documentChanged");
}

TEST_F(VisibleTextBed, DOMStateIdsStayAcrossReadsClickTheirElementsAndRestartForANewDocument) {
  openPage("dom_state_buttons.html");
  auto first = readState();
  ASSERT_TRUE(first) << testing::failureReason(first.error());
  const auto& blocks = *first->find("blocks")->ifArray();
  ASSERT_GE(blocks.size(), 4U);
  for (std::size_t index = 0; index < blocks.size(); ++index) {
    EXPECT_EQ(*blocks[index].findString("node_id"), std::to_string(index + 1));
  }
  // The viewport holds more buttons than one read gives: the read still succeeds and says why it stopped.
  EXPECT_EQ(*first->findString("status"), "succeeded");
  EXPECT_EQ(*first->find("truncation"), Json(JsonArray{"elementLimit"}));
  const auto& state = *first->findString("state");
  EXPECT_NE(state.find("<button node_id=4>Button 1</button>"), std::string::npos) << state.substr(0, 400);
  EXPECT_NE(state.find("<input node_id=2 aria-label=\"City\" name=\"city\" type=\"text\" value=\"Springfield\" />"),
            std::string::npos);
  // A password field's value is withheld.
  EXPECT_EQ(encodedData(*first)->find("fixture-password-value"), std::string::npos);

  auto second = readState();
  ASSERT_TRUE(second);
  EXPECT_EQ(*second->findString("state"), state);

  // Id "5" is the second button: clicking it by id clicks that one.
  auto reference = store_.resolveNode("session-1", target(), "5");
  ASSERT_TRUE(reference);
  const BrowserDOMCUAPointerRequest click{JsonObject{{"target", "tab"}, {"nodeID", "5"}, {"clickCount", 1}}, true, 1, 0,
                                          0};
  auto clicked = performDOMCUAPointerAction(*chromium_, clock_, *reference, click, *invocation_,
                                            &CorvaneZurireviPagePointerClicker::clickPoint);
  ASSERT_TRUE(clicked) << testing::failureReason(clicked.error());
  EXPECT_EQ(evaluateInPage("document.body.dataset.clicked"), Json("b2"));

  // A new document numbers from "1" again; an id past the new read's elements is stale.
  evaluateInPage("location.href = '/pages/dom_state_buttons.html?again'");
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> navigated;
  (void)foundation::testing::eventually(
      [&] {
        navigated = readState();
        return navigated && navigated->find("document")->findString("url")->ends_with("?again");
      },
      kWaitLimit, std::chrono::milliseconds(100));
  ASSERT_TRUE(navigated) << testing::failureReason(navigated.error());
  EXPECT_EQ(*(*navigated->find("blocks")->ifArray())[0].findString("node_id"), "1");
  const auto stale = store_.resolveNode("session-1", target(), "900");
  ASSERT_FALSE(stale);
  EXPECT_EQ(testing::failureReason(stale.error()), "DOM node 900 is stale or missing");
}

}  // namespace
}  // namespace browser_provider
