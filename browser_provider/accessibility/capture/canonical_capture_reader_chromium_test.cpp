// The canonical capture of a real tab: a site-a page nesting a same-site frame (which nests one more) and a
// site-b frame in its own process (which nests one of its own site). The tab's facts come from the test.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "browser_provider/accessibility/capture/canonical_capture_reader.hpp"
#include "browser_provider/accessibility/capture/testing/ax_failure_evidence.hpp"
#include "browser_provider/accessibility/capture/testing/tab_facts_connection.hpp"
#include "browser_provider/locator/frame_scope/testing/locator_frame_page_bed.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using testing::LocatorFramePageBed;

class AXCanonicalCaptureChromium : public LocatorFramePageBed {
 protected:
  void SetUp() override {
    openPage("ax_capture_top.html");
    pageURL = pages_->url(stand_ins::kFixtureSiteA, "/pages/ax_capture_top.html");
  }

  JsonObject facts(std::int64_t window = 1) const {
    return JsonObject{
        {"id", tabID_}, {"windowId", window}, {"active", true}, {"title", "Accessibility capture"}, {"url", pageURL}};
  }

  // `answers` for the capture's two readings; the runner's tab check before them is given the first.
  std::expected<BrowserAXCanonicalReadResult, BrowserProgramFailure> capture(std::vector<JsonObject> answers,
                                                                             PageSessionConnection* page = nullptr) {
    answers.insert(answers.begin(), answers.front());
    testing::TabFactsConnection connection(page != nullptr ? *page : *chromium_,
                                           [answers](std::size_t n) { return BrowserProgramJSONValue(answers.at(n)); });
    const CorvaneZurireviAXCanonicalCaptureReader reader;
    auto result = reader.capture(connection, clock_, target(), clock_.now() + std::chrono::seconds(25));
    tabCalls = connection.tabCalls.size();
    return result;
  }

  std::string pageURL;
  std::size_t tabCalls = 0;
};

TEST_F(AXCanonicalCaptureChromium, CapturesEveryFrameAndTheChildTargetsNodesCarryTheirTarget) {
  auto read = capture({facts(), facts()});
  ASSERT_TRUE(read) << testing::axFailureEvidence(read.error());
  EXPECT_EQ(tabCalls, 3u);
  EXPECT_EQ(read->target, target());
  const auto& frames = read->topology.frames();
  ASSERT_EQ(frames.size(), 5u);
  ASSERT_EQ(read->frames.entries.size(), 5u);
  EXPECT_TRUE(read->frames.entries[0].frame.isMain);

  const auto& capture = read->capture;
  EXPECT_EQ(capture.tabID, tabID_);
  EXPECT_EQ(capture.title, "Accessibility capture");
  EXPECT_EQ(capture.url, pageURL);
  EXPECT_TRUE(capture.active);
  EXPECT_TRUE(std::regex_match(capture.capturedAt, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")))
      << capture.capturedAt;

  std::set<std::string> framesWithNodes;
  for (const auto& node : capture.nodes) {
    framesWithNodes.insert(node.frameID);
    const auto* frame = read->topology.frameSource(node.frameID);
    ASSERT_NE(frame, nullptr) << node.nodeID;
    EXPECT_EQ(node.targetID, frame->source.childTargetID()) << node.nodeID;
    EXPECT_TRUE(node.nodeID.starts_with(frame->source.sourceKey() + ":" + node.frameID + ":")) << node.nodeID;
  }
  EXPECT_EQ(framesWithNodes.size(), 5u);
  // Both frames of the other site were read from its one child target.
  ASSERT_TRUE(frames[3].source.childTargetID());
  EXPECT_EQ(frames[4].source, frames[3].source);
  const auto fieldOfTheOtherSite = std::ranges::any_of(capture.nodes, [&](const BrowserAXCanonicalNode& node) {
    return node.frameID == frames[4].frameID && node.role == Json("textbox");
  });
  EXPECT_TRUE(fieldOfTheOtherSite);
  // The runner ended the flat-session subscription the walk made.
  EXPECT_EQ(chromium_->endedSubscriptions.size(), 1u);
}

TEST_F(AXCanonicalCaptureChromium, AFrameOfTheFirstSiteInsideTheOtherSiteIsReachedThroughItsOwnTarget) {
  openPage("ax_capture_back_and_forth.html");
  pageURL = pages_->url(stand_ins::kFixtureSiteA, "/pages/ax_capture_back_and_forth.html");
  auto read = capture({facts(), facts()});
  ASSERT_TRUE(read) << testing::axFailureEvidence(read.error());
  const auto& frames = read->topology.frames();
  ASSERT_EQ(frames.size(), 3u);
  ASSERT_TRUE(frames[1].source.childTargetID());
  ASSERT_TRUE(frames[2].source.childTargetID());
  EXPECT_NE(frames[2].source, frames[1].source);
  EXPECT_EQ(frames[2].ownerSource, frames[1].source);
  EXPECT_EQ(frames[2].parentFrameID, frames[1].frameID);
  const auto fieldInTheInnerFrame = std::ranges::any_of(read->capture.nodes, [&](const BrowserAXCanonicalNode& node) {
    return node.frameID == frames[2].frameID && node.targetID == frames[2].source.childTargetID() &&
           node.role == Json("textbox");
  });
  EXPECT_TRUE(fieldInTheInnerFrame);
}

TEST_F(AXCanonicalCaptureChromium, ATabThatMovedWindowIsRefusedAndMissingFactsFallBackToTheTopFrame) {
  auto moved = capture({facts(1), facts(2)});
  ASSERT_FALSE(moved);
  EXPECT_EQ(testing::axFailureEvidence(moved.error()), "browser.ax.canonical.capture/tab-changed-during-capture");

  auto bare = JsonObject{{"id", tabID_}, {"windowId", 1}, {"active", false}};
  auto read = capture({bare, bare});
  ASSERT_TRUE(read) << testing::axFailureEvidence(read.error());
  EXPECT_FALSE(read->capture.title);
  EXPECT_EQ(read->capture.url, read->frames.entries.front().frame.url);
  EXPECT_FALSE(read->capture.active);
}

TEST_F(AXCanonicalCaptureChromium, AForeignErrorInTheCaptureIsAnInspectFailureAndTheSessionIsStillCleanedUp) {
  // The test's facts run out at the second reading: the stand-in throws there, as a connection's own fault would.
  auto failed = capture({facts()});
  ASSERT_FALSE(failed);
  EXPECT_EQ(testing::axFailureEvidence(failed.error()), "inspect/unexpected-page-read-failure");
  EXPECT_EQ(chromium_->endedSubscriptions.size(), 1u);
  // The lease was given back: the next capture of the tab takes it again.
  auto again = capture({facts(), facts()});
  EXPECT_TRUE(again) << testing::axFailureEvidence(again.error());
}

TEST_F(AXCanonicalCaptureChromium, AChildTargetThatNamesAnotherParentFrameIsADocumentChange) {
  // Every frame tree of a child target names another parent than the frame that owns it.
  testing::ScriptedPageCommands page(
      [&](const testing::ScriptedPageCommand& command) -> std::optional<testing::ScriptedPageCommands::Answer> {
        if (command.method != "Page.getFrameTree" || !command.sessionID) return std::nullopt;
        auto answer = chromium_->call(
            JsonObject{{"namespace", "debugger"},
                       {"method", "sendCommand"},
                       {"arguments", JsonArray{JsonObject{{"tabId", tabID_}, {"sessionId", *command.sessionID}},
                                               "Page.getFrameTree", JsonObject{}}},
                       {"resultContract", "required"},
                       {"interruptMethods", JsonArray{}},
                       {"preserveConnectionOnResponseSilence", true},
                       {"timeoutMs", 10'000}});
        if (answer) {
          (*answer->ifObject()->at("frameTree").ifObject()->at("frame").ifObject())["parentId"] = "another-frame";
        }
        return answer;
      },
      &*chromium_);
  auto read = capture({facts(), facts()}, &page);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind(), BrowserProgramFailure::Case::documentChanged)
      << testing::axFailureEvidence(read.error());
  EXPECT_EQ(tabCalls, 2u);
}

}  // namespace
}  // namespace browser_provider
