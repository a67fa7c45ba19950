// The frame recursion and the topology check on a real browser: a site-a page nesting a same-site frame
// (which nests one more) and a site-b frame in its own process (which nests one of its own site).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser_provider/accessibility/capture/capture_frame_walk.hpp"
#include "browser_provider/accessibility/capture/testing/ax_failure_evidence.hpp"
#include "browser_provider/accessibility/topology/frame_owner_discovery.hpp"
#include "browser_provider/locator/frame_scope/testing/locator_frame_page_bed.hpp"

namespace browser_provider {
namespace {

using testing::LocatorFramePageBed;

struct VisitedFrame {
  std::string frameID;
  std::optional<std::string> flatSession;
  std::optional<std::int64_t> owner;
};

class AXCaptureFrameWalkChromium : public LocatorFramePageBed {
 protected:
  void SetUp() override { openPage("ax_capture_top.html"); }

  std::expected<AXCaptureFrameWalk, BrowserProgramFailure> walk(PageSessionConnection* connection = nullptr) {
    visited.clear();
    return run(
        [&](CorvaneZurireviDebuggerPageSession& s) {
          return walkCaptureFrames(s,
                                   [&](const AXCaptureFrameVisit& visit) -> std::expected<void, BrowserProgramFailure> {
                                     visited.push_back({visit.frame.id, visit.flatSession, visit.ownerBackendNodeID});
                                     return {};
                                   });
        },
        connection);
  }

  std::expected<void, BrowserProgramFailure> checkLive(const BrowserAXCaptureTopology& topology) {
    return run([&](CorvaneZurireviDebuggerPageSession& s) { return topology.capture(s); });
  }

  std::vector<VisitedFrame> visited;
};

TEST_F(AXCaptureFrameWalkChromium, ReachesEveryFrameOfBothProcessesInPreOrderAndTheLiveTabAgrees) {
  auto walked = walk();
  ASSERT_TRUE(walked) << testing::axFailureEvidence(walked.error());
  const auto& frames = walked->topology.frames();
  ASSERT_EQ(frames.size(), 5u);
  ASSERT_EQ(walked->frames.entries.size(), 5u);
  ASSERT_EQ(visited.size(), 5u);

  // Top, the same-site frame and its nested frame, then the site-b frame and its nested frame.
  const auto& topFrame = frames[0];
  EXPECT_FALSE(topFrame.parentFrameID);
  EXPECT_EQ(topFrame.source, BrowserAXSource::rootTab(tabID_));
  EXPECT_TRUE(walked->frames.entries[0].frame.isMain);
  EXPECT_EQ(frames[1].parentFrameID, topFrame.frameID);
  EXPECT_EQ(frames[1].source, BrowserAXSource::rootTab(tabID_));
  EXPECT_EQ(frames[2].parentFrameID, frames[1].frameID);
  EXPECT_EQ(frames[2].ownerSource, BrowserAXSource::rootTab(tabID_));
  EXPECT_FALSE(visited[2].flatSession);

  const auto& cross = frames[3];
  ASSERT_FALSE(cross.source.isRootTab());
  EXPECT_EQ(cross.parentFrameID, topFrame.frameID);
  EXPECT_EQ(cross.ownerSource, BrowserAXSource::rootTab(tabID_));
  EXPECT_TRUE(visited[3].flatSession);
  EXPECT_EQ(frames[4].source, cross.source);
  EXPECT_EQ(frames[4].ownerSource, cross.source);
  EXPECT_EQ(visited[4].flatSession, visited[3].flatSession);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(visited[i].frameID, frames[i].frameID);
    EXPECT_EQ(visited[i].owner, frames[i].ownerBackendNodeID);
    EXPECT_EQ(walked->frames.entries[i].frame.frameID, frames[i].frameID);
    EXPECT_EQ(walked->frames.entries[i].frame.loaderID, frames[i].loaderID);
    EXPECT_EQ(walked->frames.entries[i].parentID, frames[i].parentFrameID);
  }
  auto scope = walked->topology.frameScope(frames[4].frameID);
  ASSERT_TRUE(scope);
  EXPECT_EQ(scope->entries.size(), 3u);
  EXPECT_EQ(scope->entries[1].targetID, cross.source.childTargetID());

  auto live = checkLive(walked->topology);
  EXPECT_TRUE(live) << testing::axFailureEvidence(live.error());
}

TEST_F(AXCaptureFrameWalkChromium, OwnerDiscoveryTellsSameProcessFramesFromOtherProcessOnes) {
  auto owners = run([&](CorvaneZurireviDebuggerPageSession& s)
                        -> std::expected<std::vector<BrowserAXFrameOwnerDiscovery::Owner>, BrowserProgramFailure> {
    auto snapshot = captureDOMSnapshot(s, std::nullopt);
    auto tree = fetchCaptureFrameTree(s, std::nullopt, std::nullopt);
    if (!snapshot || !tree) return std::unexpected(BrowserProgramFailure::documentChanged());
    return BrowserAXFrameOwnerDiscovery::discover(*snapshot, tree->id, s, std::nullopt);
  });
  ASSERT_TRUE(owners) << testing::axFailureEvidence(owners.error());
  // The object shows an image, not a frame, and is skipped.
  ASSERT_EQ(owners->size(), 2u);
  EXPECT_TRUE((*owners)[0].hasContentDocument);
  EXPECT_FALSE((*owners)[1].hasContentDocument);
  EXPECT_GE((*owners)[1].backendNodeID, 1);
}

TEST_F(AXCaptureFrameWalkChromium, TheLiveCheckRefusesAFrameAddedOrRemovedAfterTheCapture) {
  auto walked = walk();
  ASSERT_TRUE(walked) << testing::axFailureEvidence(walked.error());
  evaluateInPage(
      "document.body.appendChild(Object.assign(document.createElement('iframe'), {src: '/pages/ax_capture_leaf.html'}))"
      ", true");
  auto added = checkLive(walked->topology);
  ASSERT_FALSE(added);
  EXPECT_EQ(testing::axFailureEvidence(added.error()), "browser.ax.topology/live-frame-owner-set-changed");

  auto again = walk();
  ASSERT_TRUE(again) << testing::axFailureEvidence(again.error());
  evaluateIn({"#cross"}, "document.getElementById('leaf').remove(), true");
  auto removed = checkLive(again->topology);
  ASSERT_FALSE(removed);
  EXPECT_EQ(testing::axFailureEvidence(removed.error()), "browser.ax.topology/live-frame-owner-set-changed");
}

}  // namespace
}  // namespace browser_provider
