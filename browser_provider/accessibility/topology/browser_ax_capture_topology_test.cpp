#include "browser_provider/accessibility/topology/browser_ax_capture_topology.hpp"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "browser_provider/accessibility/capture/testing/ax_failure_evidence.hpp"
#include "browser_provider/locator/frame_scope/testing/scripted_page_commands.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"
#include "foundation/concurrency/system_clock.hpp"

namespace browser_provider {
namespace {

constexpr std::int64_t kTopologyTestTab = 7;

BrowserAXFrameSource topologyTop(std::string id = "top") {
  return {std::move(id), "L-top", std::nullopt, BrowserAXSource::rootTab(kTopologyTestTab), std::nullopt, std::nullopt};
}

BrowserAXFrameSource topologyChild(std::string id, std::string parent,
                                   BrowserAXSource source = BrowserAXSource::rootTab(kTopologyTestTab),
                                   BrowserAXSource ownerSource = BrowserAXSource::rootTab(kTopologyTestTab),
                                   std::int64_t owner = 5) {
  return {std::move(id), "L-" + parent, std::move(parent), std::move(source), owner, std::move(ownerSource)};
}

TEST(AXCaptureTopology, SourcesHashAndCompareByCaseAndPayload) {
  const auto tab = BrowserAXSource::rootTab(1234);
  EXPECT_EQ(tab.sourceKey(), "tab:1234");
  EXPECT_EQ(BrowserAXSource::childTarget("T-9").sourceKey(), "T-9");
  EXPECT_NE(BrowserAXSource::childTarget("tab:1234"), tab);
  EXPECT_EQ(BrowserAXSource::childTarget("T-9"), BrowserAXSource::childTarget("T-9"));
  std::unordered_set<BrowserAXSource> sources{tab, BrowserAXSource::rootTab(1234), BrowserAXSource::childTarget("T-9")};
  EXPECT_EQ(sources.size(), 2u);
}

TEST(AXCaptureTopology, FrameSourceAnswersTheFirstFrameOfAnID) {
  auto second = topologyChild("a", "top");
  second.loaderID = "L-later";
  BrowserAXCaptureTopology topology({topologyTop(), topologyChild("a", "top"), second});
  ASSERT_NE(topology.frameSource("a"), nullptr);
  EXPECT_EQ(topology.frameSource("a")->loaderID, "L-top");
  EXPECT_EQ(topology.frameSource("missing"), nullptr);
  EXPECT_EQ(topology.children("top").size(), 2u);
  EXPECT_EQ(topology, BrowserAXCaptureTopology({topologyTop(), topologyChild("a", "top"), second}));
  EXPECT_NE(topology, BrowserAXCaptureTopology({topologyTop(), topologyChild("a", "top")}));
}

TEST(AXCaptureTopology, FrameScopeRunsFromTheTopFrameToTheFrame) {
  const auto remote = BrowserAXSource::childTarget("T-b");
  BrowserAXCaptureTopology topology({topologyTop(), topologyChild("a", "top"),
                                     topologyChild("b", "a", remote, BrowserAXSource::rootTab(kTopologyTestTab), 9),
                                     topologyChild("c", "b", remote, remote, 11)});
  auto scope = topology.frameScope("c");
  ASSERT_TRUE(scope) << scope.error().code();
  ASSERT_EQ(scope->entries.size(), 4u);
  EXPECT_EQ(scope->entries[0].frameID, "top");
  EXPECT_FALSE(scope->entries[0].ownerBackendNodeID);
  EXPECT_FALSE(scope->entries[1].targetID);
  EXPECT_EQ(scope->entries[2].targetID, "T-b");
  EXPECT_EQ(scope->entries[2].ownerBackendNodeID, 9);
  EXPECT_EQ(scope->entries[3].parentID, "b");
  EXPECT_EQ(scope->entries[3].loaderID, "L-b");
  EXPECT_FALSE(scope->entries[3].sessionID);
}

TEST(AXCaptureTopology, FrameScopeRefusesUnsoundLists) {
  auto ownedTop = topologyTop();
  ownedTop.ownerBackendNodeID = 3;
  auto remoteTop = topologyTop();
  remoteTop.source = BrowserAXSource::childTarget("T");
  auto cycleA = topologyChild("a", "b");
  auto cycleB = topologyChild("b", "a");
  struct Case {
    std::vector<BrowserAXFrameSource> frames;
    std::string frame;
    std::string evidence;
  };
  const std::vector<Case> cases{
      {{topologyTop()}, "missing", "frame-path-invalid"},
      {{ownedTop}, "top", "frame-root-invalid"},
      {{remoteTop}, "top", "frame-root-invalid"},
      {{topologyTop(), topologyChild("a", "top", BrowserAXSource::rootTab(kTopologyTestTab),
                                     BrowserAXSource::rootTab(kTopologyTestTab), 0)},
       "a",
       "frame-owner-source-invalid"},
      {{topologyTop(), topologyChild("a", "gone")}, "a", "frame-owner-source-invalid"},
      {{topologyTop(),
        topologyChild("a", "top", BrowserAXSource::rootTab(kTopologyTestTab), BrowserAXSource::childTarget("T"))},
       "a",
       "frame-owner-source-invalid"},
      {{topologyTop(), cycleA, cycleB}, "a", "frame-path-invalid"},
  };
  for (const auto& c : cases) {
    auto scope = BrowserAXCaptureTopology(c.frames).frameScope(c.frame);
    ASSERT_FALSE(scope) << c.evidence;
    EXPECT_EQ(testing::axFailureEvidence(scope.error()), "browser.ax.topology/" + c.evidence);
  }
}

TEST(AXCaptureTopology, TheLiveCheckRefusesABrokenListBeforeAnyCommand) {
  auto emptyLoader = topologyTop();
  emptyLoader.loaderID.clear();
  struct Case {
    std::vector<BrowserAXFrameSource> frames;
    std::string evidence;
  };
  const std::vector<Case> cases{
      {{}, "topology-invalid"},
      {{topologyTop(), topologyTop("other")}, "topology-invalid"},
      {{topologyTop(), topologyChild("a", "top"), topologyChild("a", "top")}, "topology-invalid"},
      {{emptyLoader}, "empty-frame-source"},
      {{topologyTop(), topologyChild("b", "a"), topologyChild("a", "top")}, "frame-order-invalid"},
      {{topologyChild("a", "top"), topologyTop()}, "frame-order-invalid"},
  };
  foundation::SystemClock clock;
  for (const auto& c : cases) {
    testing::ScriptedPageCommands commands([](const auto&) { return std::nullopt; });
    CorvaneZurireviDebuggerPageSession session(commands, clock, BrowserPageTarget{"i", "c", kTopologyTestTab},
                                               CorvaneZurireviPageOperation::inspect,
                                               clock.now() + std::chrono::seconds(5));
    auto checked = BrowserAXCaptureTopology(c.frames).capture(session);
    ASSERT_FALSE(checked) << c.evidence;
    EXPECT_EQ(testing::axFailureEvidence(checked.error()), "browser.ax.topology/" + c.evidence);
    EXPECT_TRUE(commands.commands.empty());
  }
}

}  // namespace
}  // namespace browser_provider
