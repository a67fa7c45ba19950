// The canonical store over hand-built reads of a tab with an in-process and an out-of-process child frame:
// the stage's checks and budget, token scopes, and the node resolutions the actions use.
#include "browser_provider/accessibility/revisions/browser_ax_canonical_revision_store.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "browser_provider/page_state/invocation_context_fixtures.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonObject;
using page_state_testing::hasIdentifierForm;
using page_state_testing::pageTab;

constexpr std::string_view kSession = "session-1";
constexpr std::string_view kRun = "run-1";

BrowserAXCanonicalNode canonicalNode(std::string frameID, std::string nodeID, std::optional<std::int64_t> backend,
                                     std::optional<std::string> targetID = std::nullopt,
                                     std::string accessibilityID = "1") {
  BrowserAXCanonicalNode made;
  made.nodeID = std::move(nodeID);
  made.frameID = std::move(frameID);
  made.backendDOMNodeID = backend;
  made.targetID = std::move(targetID);
  made.accessibilityNodeID = std::move(accessibilityID);
  made.role = Json("button");
  made.name = Json("Go");
  return made;
}

// Tab 7: top frame F0, in-process child F1 and out-of-process child F2 (target T-2).
BrowserAXCanonicalReadResult canonicalTwoFrameRead() {
  BrowserAXCanonicalReadResult read;
  read.target = pageTab(7);
  read.capture.tabID = 7;
  read.capture.capturedAt = "2027-01-01T09:00:00Z";
  const auto root = BrowserAXSource::rootTab(7);
  read.topology = BrowserAXCaptureTopology({{"F0", "L0", std::nullopt, root, std::nullopt, std::nullopt},
                                            {"F1", "L1", "F0", root, 10, root},
                                            {"F2", "L2", "F0", BrowserAXSource::childTarget("T-2"), 11, root}});
  read.frames.entries = {{{"F0", "L0", "https://site-a.test/", true}, std::nullopt},
                         {{"F1", "L1", "https://site-a.test/same", false}, "F0"},
                         {{"F2", "L2", "https://site-b.test/", false}, "F0"}};
  auto top = canonicalNode("F0", "tab:7:F0:1", 42);
  top.properties.emplace("expanded", BrowserAXCanonicalProperty{Json(false), {}});
  auto unnamed = canonicalNode("F0", "tab:7:F0:9", 44, std::nullopt, "");
  unnamed.name = Json();
  read.capture.nodes = {top, canonicalNode("F1", "tab:7:F1:5", 43, std::nullopt, "5"),
                        canonicalNode("F2", "T-2:F2:7", 42, "T-2", "7"), unnamed};
  return read;
}

BrowserAXScope canonicalScopeOf(std::string_view session, std::int64_t tabID) {
  return {std::string(session), pageTab(tabID)};
}

std::string canonicalReason(const BrowserProgramFailure& failure) {
  if (failure.code() != "browserProgram.stalePageReference") return failure.code();
  return failure.payloadAs<std::string>();
}
template <class T>
std::string canonicalOutcome(const std::expected<T, BrowserProgramFailure>& result) {
  return result ? "ok" : canonicalReason(result.error());
}

TEST(AXCanonicalRevisionStore, KeysOfNodesAndDocuments) {
  EXPECT_EQ(axCanonicalIdentityKey(7, canonicalNode("F0", "n", 42)), "1:7|0:|2:42");
  EXPECT_EQ(axCanonicalIdentityKey(7, canonicalNode("F0", "15", std::nullopt, "T-1")), "1:7|3:T-1|2:15");
  const auto read = canonicalTwoFrameRead();
  EXPECT_EQ(axCanonicalDocumentKey(read.topology, read.target).value(),
            R"({"frames":[)"
            R"([{"frameId":"F0","loaderId":"L0","ownerBackendNodeId":null,"parentId":null,"targetId":null}],)"
            R"([{"frameId":"F0","loaderId":"L0","ownerBackendNodeId":null,"parentId":null,"targetId":null},)"
            R"({"frameId":"F1","loaderId":"L1","ownerBackendNodeId":10,"parentId":"F0","targetId":null}],)"
            R"([{"frameId":"F0","loaderId":"L0","ownerBackendNodeId":null,"parentId":null,"targetId":null},)"
            R"({"frameId":"F2","loaderId":"L2","ownerBackendNodeId":11,"parentId":"F0","targetId":"T-2"}]],)"
            R"("target":{"browserInstanceId":"instance-1","connectionId":"connection-1","tabId":7}})");
}

TEST(AXCanonicalRevisionStore, StageAnswersTokenCaptureAndDocumentKey) {
  BrowserAXCanonicalRevisionStore store;
  auto first = store.stage(kSession, kRun, canonicalTwoFrameRead());
  auto second = store.stage(kSession, kRun, canonicalTwoFrameRead());
  ASSERT_TRUE(first.has_value() && second.has_value());
  EXPECT_TRUE(hasIdentifierForm(first->token, "ax-capture-"));
  EXPECT_NE(first->token, second->token);
  EXPECT_EQ(*first->result.findString("captureToken"), first->token);
  EXPECT_EQ(*first->result.find("capture"), canonicalTwoFrameRead().capture.jsonValue());
  EXPECT_TRUE(first->result.findString("documentKey")->starts_with(R"({"frames":[[)"));
  EXPECT_EQ(store.pendingCount(), 2u);

  // An empty capture of a sound topology stages too.
  auto empty = canonicalTwoFrameRead();
  empty.capture.nodes.clear();
  EXPECT_EQ(canonicalOutcome(store.stage(kSession, kRun, std::move(empty))), "ok");
}

TEST(AXCanonicalRevisionStore, StageRefusesUnsoundReadsAndFilesNothing) {
  struct Case {
    std::string_view name;
    std::function<void(BrowserAXCanonicalReadResult&)> spoil;
    std::string_view session;
    std::string_view reason;
  };
  const auto frames = [](BrowserAXCanonicalReadResult& read, std::vector<BrowserAXFrameSource> list) {
    read.topology = BrowserAXCaptureTopology(std::move(list));
  };
  const auto root = BrowserAXSource::rootTab(7);
  const Case cases[] = {
      {"no session", [](auto&) {}, "", "canonical-AX-capture-scope-invalid"},
      {"other tab", [](auto& read) { read.capture.tabID = 8; }, kSession, "canonical-AX-capture-scope-invalid"},
      {"no frames", [&](auto& read) { frames(read, {}); }, kSession, "canonical-AX-capture-scope-invalid"},
      {"two roots",
       [&](auto& read) {
         frames(read, {{"F0", "L0", std::nullopt, root, std::nullopt, std::nullopt},
                       {"F1", "L1", std::nullopt, root, std::nullopt, std::nullopt},
                       {"F2", "L2", "F0", BrowserAXSource::childTarget("T-2"), 11, root}});
       },
       kSession, "canonical-AX-capture-topology-invalid"},
      {"root from a child target",
       [&](auto& read) {
         auto list = read.topology.frames();
         list[0].source = BrowserAXSource::childTarget("T-0");
         frames(read, list);
       },
       kSession, "canonical-AX-capture-topology-invalid"},
      {"repeated frame",
       [&](auto& read) {
         auto list = read.topology.frames();
         list.push_back(list[1]);
         frames(read, list);
       },
       kSession, "canonical-AX-capture-topology-invalid"},
      {"frames differ from entries", [](auto& read) { read.frames.entries.pop_back(); }, kSession,
       "canonical-AX-capture-topology-invalid"},
      {"empty node id", [](auto& read) { read.capture.nodes[1].nodeID.clear(); }, kSession,
       "canonical-AX-capture-node-scope-or-identity-invalid"},
      {"repeated node id", [](auto& read) { read.capture.nodes[1].nodeID = read.capture.nodes[0].nodeID; }, kSession,
       "canonical-AX-capture-node-scope-or-identity-invalid"},
      {"same backend id in one process", [](auto& read) { read.capture.nodes[1].backendDOMNodeID = 42; }, kSession,
       "canonical-AX-capture-node-scope-or-identity-invalid"},
      {"frame outside the topology", [](auto& read) { read.capture.nodes[1].frameID = "F9"; }, kSession,
       "canonical-AX-capture-node-scope-or-identity-invalid"},
      {"child frame node naming another target", [](auto& read) { read.capture.nodes[2].targetID = "T-9"; }, kSession,
       "canonical-AX-capture-node-source-mismatch"},
      {"root node with a target id", [](auto& read) { read.capture.nodes[0].targetID = "T-2"; }, kSession,
       "canonical-AX-capture-node-source-mismatch"},
  };
  BrowserAXCanonicalRevisionStore store;
  for (const auto& testCase : cases) {
    auto read = canonicalTwoFrameRead();
    testCase.spoil(read);
    auto staged = store.stage(testCase.session, kRun, std::move(read));
    ASSERT_FALSE(staged.has_value()) << testCase.name;
    EXPECT_EQ(canonicalReason(staged.error()), testCase.reason) << testCase.name;
  }
  EXPECT_EQ(store.pendingCount(), 0u);
}

TEST(AXCanonicalRevisionStore, StageOverTheTransportBudgetFilesNothing) {
  BrowserAXCanonicalRevisionStore store;
  auto read = canonicalTwoFrameRead();
  read.capture.nodes.resize(1);
  for (std::int64_t index = 0; index < 1'000; ++index) {
    auto large = canonicalNode("F0", "tab:7:F0:x" + std::to_string(index), 1'000 + index);
    large.name = Json(std::string(1'000, 'n'));
    read.capture.nodes.push_back(std::move(large));
  }
  auto staged = store.stage(kSession, kRun, std::move(read));
  ASSERT_FALSE(staged.has_value());
  EXPECT_EQ(staged.error(),
            BrowserProgramFailure::resourceLimit(BrowserProgramResource::pageInspectTransportBytes, 917'504));
  EXPECT_EQ(store.pendingCount(), 0u);
}

TEST(AXCanonicalRevisionStore, PendingBudgetIsStoreWideAndARunsCapturesEndWithIt) {
  BrowserAXCanonicalRevisionStore store;
  std::vector<std::string> tokens;
  for (int staged = 0; staged < 63; ++staged)
    tokens.push_back(store.stage(kSession, kRun, canonicalTwoFrameRead())->token);
  auto otherTab = canonicalTwoFrameRead();
  otherTab.target.tabID = otherTab.capture.tabID = 9;
  otherTab.topology =
      BrowserAXCaptureTopology({{"F0", "L0", std::nullopt, BrowserAXSource::rootTab(9), std::nullopt, std::nullopt}});
  otherTab.frames.entries.resize(1);
  otherTab.capture.nodes.resize(1);
  EXPECT_EQ(canonicalOutcome(store.stage("session-2", "run-2", otherTab)), "ok");
  EXPECT_EQ(canonicalOutcome(store.stage("session-2", "run-2", otherTab)), "canonical-AX-pending-budget-exceeded");
  EXPECT_TRUE(store.discardPending(tokens.front(), canonicalScopeOf(kSession, 7)));
  EXPECT_EQ(canonicalOutcome(store.stage("session-2", "run-2", otherTab)), "ok");

  store.discardRun(kRun);
  EXPECT_EQ(store.pendingCount(), 2u);
  store.discardTarget(pageTab(9));
  EXPECT_EQ(store.pendingCount(), 0u);
}

TEST(AXCanonicalRevisionStore, TokensBelongToTheirScope) {
  BrowserAXCanonicalRevisionStore store;
  const std::string token = store.stage(kSession, kRun, canonicalTwoFrameRead())->token;
  const std::string other = store.stage(kSession, kRun, canonicalTwoFrameRead())->token;
  EXPECT_FALSE(store.takePending(token, canonicalScopeOf("session-2", 7)).has_value());
  EXPECT_FALSE(store.takePending(token, canonicalScopeOf(kSession, 6)).has_value());
  EXPECT_FALSE(store.discardPending(token, canonicalScopeOf("session-2", 7)));
  auto candidate = store.takePending(token, canonicalScopeOf(kSession, 7));
  ASSERT_TRUE(candidate.has_value());
  EXPECT_FALSE(store.takePending(token, canonicalScopeOf(kSession, 7)).has_value());
  EXPECT_FALSE(store.discardPending(token, canonicalScopeOf(kSession, 7)));
  EXPECT_EQ(store.pendingCount(), 1u);
  store.activate(canonicalScopeOf(kSession, 7), token, std::move(*candidate));
  EXPECT_EQ(canonicalOutcome(store.resolveActiveNode(canonicalScopeOf(kSession, 7), other, "1:7|0:|2:42")),
            "canonical-AX-active-capture-or-identity-mismatch");
  EXPECT_EQ(canonicalOutcome(store.resolveActiveNode(canonicalScopeOf("session-2", 7), token, "1:7|0:|2:42")),
            "canonical-AX-active-capture-or-identity-mismatch");
}

class AXCanonicalActiveTest : public ::testing::Test {
 protected:
  void SetUp() override { token = commit(canonicalTwoFrameRead()); }
  std::string commit(BrowserAXCanonicalReadResult read) {
    std::string staged = store.stage(kSession, kRun, std::move(read))->token;
    store.activate(scope, staged, *store.takePending(staged, scope));
    return staged;
  }
  BrowserAXCanonicalRevisionStore store;
  BrowserAXScope scope = canonicalScopeOf(kSession, 7);
  std::string token;
};

TEST_F(AXCanonicalActiveTest, MainFrameNodesBindAndChildFrameNodesAreOnlyClicked) {
  auto binding = store.actionBinding(scope, token, "1:7|0:|2:42", std::nullopt);
  ASSERT_TRUE(binding.has_value());
  EXPECT_EQ(binding->snapshotID, token);
  EXPECT_EQ(binding->elementReference, "1:7|0:|2:42");
  EXPECT_EQ(binding->mainFrame, (BrowserPageMainFrame{"F0", "L0", "https://site-a.test/"}));
  EXPECT_EQ(binding->backendDOMNodeID, 42);
  EXPECT_EQ(binding->role, "button");
  EXPECT_EQ(binding->name, "Go");
  EXPECT_EQ(store.secondaryActions(scope, token, "1:7|0:|2:42").value(), std::vector<std::string>{"Expand"});
  EXPECT_EQ(canonicalOutcome(store.actionBinding(scope, token, "1:7|0:|2:42", false)),
            "canonical-AX-renderer-value-not-settable");
  EXPECT_NE(canonicalOutcome(store.actionBinding(scope, token, "1:7|0:|2:42", true)), "ok");  // a button holds no value

  EXPECT_EQ(canonicalOutcome(store.actionBinding(scope, token, "1:7|0:|2:43", std::nullopt)),
            "canonical-AX-child-frame-action-routing-unsupported");
  EXPECT_EQ(canonicalOutcome(store.actionBinding(scope, token, "1:7|3:T-2|2:42", std::nullopt)),
            "canonical-AX-child-frame-action-routing-unsupported");
  EXPECT_EQ(canonicalOutcome(store.actionBinding(scope, token, "1:7|0:|2:44", std::nullopt)),
            "canonical-AX-node-not-actionable");
  EXPECT_EQ(canonicalOutcome(store.secondaryActions(scope, token, "1:7|0:|2:44")), "canonical-AX-node-not-actionable");

  auto sameProcess = store.frameIdentity(scope, token, "1:7|0:|2:43");
  ASSERT_TRUE(sameProcess.has_value());
  EXPECT_EQ(sameProcess->frameScope.entries.size(), 2u);
  EXPECT_EQ(sameProcess->mainFrame.frameID, "F0");
  auto otherProcess = store.frameIdentity(scope, token, "1:7|3:T-2|2:42");
  ASSERT_TRUE(otherProcess.has_value());
  EXPECT_EQ(otherProcess->frameScope.entries.back().targetID, "T-2");
  EXPECT_EQ(canonicalOutcome(store.frameIdentity(scope, token, "1:7|0:|2:44")), "ok");
  EXPECT_EQ(canonicalOutcome(store.frameIdentity(scope, token, "1:7|0:|2:99")),
            "canonical-AX-active-capture-or-identity-mismatch");
}

TEST_F(AXCanonicalActiveTest, ANewerCommitOrTheTabsCloseEndsTheActiveCapture) {
  auto read = canonicalTwoFrameRead();
  read.capture.nodes[0].properties["expanded"].value = Json("true");
  const std::string newer = commit(std::move(read));
  EXPECT_EQ(canonicalOutcome(store.frameIdentity(scope, token, "1:7|0:|2:42")),
            "canonical-AX-active-capture-or-identity-mismatch");
  EXPECT_EQ(store.secondaryActions(scope, newer, "1:7|0:|2:42").value(), std::vector<std::string>{});
  store.discardTarget(pageTab(7));
  EXPECT_EQ(canonicalOutcome(store.frameIdentity(scope, newer, "1:7|0:|2:42")),
            "canonical-AX-active-capture-or-identity-mismatch");
}

TEST_F(AXCanonicalActiveTest, FrameEntriesThatContradictTheTopologyRefuse) {
  auto read = canonicalTwoFrameRead();
  read.frames.entries[1].frame.loaderID = "L-other";
  read.frames.entries[2].frame.isMain = true;
  const std::string spoiled = commit(std::move(read));
  EXPECT_EQ(canonicalOutcome(store.frameIdentity(scope, spoiled, "1:7|0:|2:43")),
            "canonical-AX-active-frame-topology-mismatch");
  EXPECT_EQ(canonicalOutcome(store.frameIdentity(scope, spoiled, "1:7|3:T-2|2:42")),
            "canonical-AX-active-frame-topology-mismatch");
  EXPECT_EQ(canonicalOutcome(store.actionBinding(scope, spoiled, "1:7|0:|2:42", std::nullopt)), "ok");
}

}  // namespace
}  // namespace browser_provider
