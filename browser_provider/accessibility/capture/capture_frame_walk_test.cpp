// Frame trees, snapshots and owners no real page gives, answered by a scripted page of one process.
#include "browser_provider/accessibility/capture/capture_frame_walk.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "browser_provider/accessibility/capture/testing/ax_failure_evidence.hpp"
#include "browser_provider/locator/frame_scope/testing/scripted_page_commands.hpp"
#include "foundation/concurrency/system_clock.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

Json treeNode(std::string id, std::string loader, JsonArray children = {}) {
  JsonObject node{
      {"frame", JsonObject{{"id", std::move(id)}, {"loaderId", std::move(loader)}, {"url", "https://a.test/"}}}};
  if (!children.empty()) node.emplace("childFrames", std::move(children));
  return node;
}

// A top frame "top" whose iframe (backend node 5) holds the same-process frame "c".
struct ScriptedPage {
  Json tree = JsonObject{{"frameTree", treeNode("top", "L-top", {treeNode("c", "L-c")})}};
  Json snapshot = JsonObject{
      {"strings", JsonArray{"top", "c", "HTML", "IFRAME", "z"}},
      {"documents",
       JsonArray{JsonObject{{"frameId", 0},
                            {"nodes", JsonObject{{"nodeName", JsonArray{2, 3}}, {"backendNodeId", JsonArray{1, 5}}}}},
                 JsonObject{{"frameId", 1},
                            {"nodes", JsonObject{{"nodeName", JsonArray{2}}, {"backendNodeId", JsonArray{10}}}}}}}};
  Json owner =
      JsonObject{{"node", JsonObject{{"backendNodeId", 5},
                                     {"frameId", "c"},
                                     {"contentDocument", JsonObject{{"nodeType", 9}, {"backendNodeId", 11}}}}}};

  std::optional<testing::ScriptedPageCommands::Answer> answer(const testing::ScriptedPageCommand& command) const {
    if (command.method == "Page.getFrameTree") return BrowserProgramJSONValue(tree);
    if (command.method == "DOMSnapshot.captureSnapshot") return BrowserProgramJSONValue(snapshot);
    if (command.method == "DOM.describeNode") return BrowserProgramJSONValue(owner);
    if (command.method == "DOM.getFrameOwner") return BrowserProgramJSONValue(JsonObject{{"backendNodeId", 5}});
    return std::nullopt;
  }
};

// `body` in a session on the scripted page.
template <class Body>
auto onScriptedPage(const ScriptedPage& page, Body body) {
  testing::ScriptedPageCommands commands([&](const auto& command) { return page.answer(command); });
  foundation::SystemClock clock;
  CorvaneZurireviDebuggerPageSession session(commands, clock, BrowserPageTarget{"i", "c", 3},
                                             CorvaneZurireviPageOperation::inspect,
                                             clock.now() + std::chrono::seconds(5));
  return body(session);
}

std::expected<AXCaptureFrameWalk, BrowserProgramFailure> walkScripted(const ScriptedPage& page,
                                                                      std::vector<std::string>* read = nullptr) {
  return onScriptedPage(page, [&](CorvaneZurireviDebuggerPageSession& session) {
    return walkCaptureFrames(session,
                             [&](const AXCaptureFrameVisit& visit) -> std::expected<void, BrowserProgramFailure> {
                               if (read != nullptr) read->push_back(visit.frame.id);
                               return {};
                             });
  });
}

std::string liveCheckOf(const ScriptedPage& page, const BrowserAXCaptureTopology& topology) {
  auto checked =
      onScriptedPage(page, [&](CorvaneZurireviDebuggerPageSession& session) { return topology.capture(session); });
  return checked ? std::string("unchanged") : testing::axFailureEvidence(checked.error());
}

JsonArray& documentsOf(ScriptedPage& page) { return *page.snapshot.ifObject()->at("documents").ifArray(); }

TEST(AXCaptureFrameWalk, ASameProcessChildIsReadBesideItsOwner) {
  ScriptedPage page;
  std::vector<std::string> read;
  auto walked = walkScripted(page, &read);
  ASSERT_TRUE(walked) << testing::axFailureEvidence(walked.error());
  EXPECT_EQ(read, (std::vector<std::string>{"top", "c"}));
  ASSERT_EQ(walked->topology.frames().size(), 2u);
  const auto& child = walked->topology.frames()[1];
  EXPECT_EQ(child.source, BrowserAXSource::rootTab(3));
  EXPECT_EQ(child.ownerSource, BrowserAXSource::rootTab(3));
  EXPECT_EQ(child.ownerBackendNodeID, 5);
  EXPECT_EQ(child.loaderID, "L-c");
}

TEST(AXCaptureFrameWalk, TheLiveCheckSeesAnUnknownFrameAndAnotherTab) {
  ScriptedPage page;
  auto walked = walkScripted(page);
  ASSERT_TRUE(walked) << testing::axFailureEvidence(walked.error());
  EXPECT_EQ(liveCheckOf(page, walked->topology), "unchanged");

  auto otherTab = walked->topology.frames();
  for (auto& frame : otherTab) {
    frame.source = BrowserAXSource::rootTab(4);
    if (frame.ownerSource) frame.ownerSource = BrowserAXSource::rootTab(4);
  }
  EXPECT_EQ(liveCheckOf(page, BrowserAXCaptureTopology(otherTab)), "browser.ax.topology/root-tab-mismatch");

  // A frame the tree lists beside the captured one, with no owner element the check would look at.
  ScriptedPage grown;
  grown.tree = JsonObject{{"frameTree", treeNode("top", "L-top", {treeNode("c", "L-c"), treeNode("x", "L-x")})}};
  EXPECT_EQ(liveCheckOf(grown, walked->topology), "browser.ax.topology/live-frame-topology-changed");
}

TEST(AXCaptureFrameWalk, RefusesFramesThePagesOwnersSnapshotsAndTreesDoNotAccountFor) {
  struct Case {
    std::string name;
    std::function<void(ScriptedPage&)> change;
    std::string evidence;
  };
  const std::vector<Case> cases{
      {"a tree child without owner element",
       [](ScriptedPage& p) {
         p.tree = JsonObject{{"frameTree", treeNode("top", "L-top", {treeNode("c", "L-c"), treeNode("x", "L-x")})}};
       },
       "frame-tree-owner-coverage-mismatch"},
      {"a same-process owner without content document",
       [](ScriptedPage& p) { p.owner.ifObject()->at("node").ifObject()->erase("contentDocument"); },
       "same-process-document-missing"},
      {"a same-process child missing from the tree",
       [](ScriptedPage& p) {
         p.tree = JsonObject{{"frameTree", treeNode("top", "L-top")}};
       },
       "same-process-document-missing"},
      {"a content document the snapshot lacks", [](ScriptedPage& p) { documentsOf(p).pop_back(); },
       "content-document-snapshot-missing"},
      {"a snapshot document no frame accounts for",
       [](ScriptedPage& p) {
         documentsOf(p).push_back(JsonObject{{"frameId", 4}, {"nodes", JsonObject{}}});
       },
       "snapshot-frame-coverage-mismatch"},
      {"no document of the top frame", [](ScriptedPage& p) { documentsOf(p).erase(documentsOf(p).begin()); },
       "frame-capture-identity-invalid"},
      {"a snapshot document naming a frame twice",
       [](ScriptedPage& p) {
         documentsOf(p).push_back(JsonObject{{"frameId", 1}});
       },
       "dom-frame-identity-invalid"},
      {"a snapshot without documents", [](ScriptedPage& p) { p.snapshot.ifObject()->erase("documents"); },
       "dom-snapshot-shape-invalid"},
      {"no frame tree", [](ScriptedPage& p) { p.tree = JsonObject{}; }, "frame-tree-invalid"},
  };
  for (const auto& c : cases) {
    ScriptedPage page;
    c.change(page);
    auto walked = walkScripted(page);
    ASSERT_FALSE(walked) << c.name;
    EXPECT_EQ(testing::axFailureEvidence(walked.error()), "browser.ax.canonical.capture/" + c.evidence) << c.name;
  }
}

TEST(AXCaptureFrameWalk, FrameTreesAreParsedWithinTheirLimits) {
  const auto parse = [](const Json& node, std::optional<std::string> parent = std::nullopt) {
    AXCaptureFrameIDs seen;
    return parseCaptureFrame(node, parent, 0, seen);
  };
  const auto evidenceOf = [&](const Json& node, std::optional<std::string> parent = std::nullopt) {
    auto parsed = parse(node, std::move(parent));
    if (parsed) return std::string("parsed");
    const auto evidence = testing::axFailureEvidence(parsed.error());
    return evidence.substr(evidence.find('/') + 1);
  };
  JsonArray wide(4'096, Json());
  for (std::size_t i = 0; i < wide.size(); ++i) wide[i] = treeNode("f" + std::to_string(i), "L");
  EXPECT_EQ(evidenceOf(treeNode("top", "L", wide)), "parsed");
  wide.push_back(treeNode("one-more", "L"));
  EXPECT_EQ(evidenceOf(treeNode("top", "L", wide)), "frame-children-invalid");

  // Depth 255 is the deepest frame a tree may hold.
  const auto chain = [](std::size_t levels) {
    Json node = treeNode("d" + std::to_string(levels), "L");
    for (std::size_t level = levels; level-- > 0;) node = treeNode("d" + std::to_string(level), "L", {node});
    return node;
  };
  EXPECT_EQ(evidenceOf(chain(255)), "parsed");
  EXPECT_EQ(evidenceOf(chain(256)), "frame-tree-invalid");

  const auto withFrame = [](JsonObject frame) { return Json(JsonObject{{"frame", std::move(frame)}}); };
  EXPECT_EQ(evidenceOf(withFrame({{"id", "a"}, {"loaderId", "L"}, {"url", "u"}, {"parentId", 7}})), "parsed");
  EXPECT_EQ(evidenceOf(withFrame({{"id", "a"}, {"loaderId", "L"}, {"url", "u"}, {"parentId", "p"}})),
            "frame-parent-invalid");
  EXPECT_EQ(evidenceOf(withFrame({{"id", "a"}, {"loaderId", "L"}, {"url", "u"}, {"parentId", "q"}}), "p"),
            "frame-parent-invalid");
  EXPECT_EQ(evidenceOf(withFrame({{"id", "a"}, {"loaderId", "L"}, {"url", "u"}, {"parentId", "p"}}), "p"), "parsed");
  EXPECT_EQ(evidenceOf(withFrame({{"id", "a"}, {"loaderId", ""}, {"url", "u"}})), "frame-tree-invalid");
  EXPECT_EQ(evidenceOf(withFrame({{"id", "a"}, {"loaderId", "L"}})), "frame-tree-invalid");
  EXPECT_EQ(evidenceOf(treeNode("a", "L", {treeNode("a", "L")})), "frame-tree-invalid");
  EXPECT_EQ(evidenceOf(Json(JsonObject{{"frame", JsonObject{{"id", "a"}, {"loaderId", "L"}, {"url", "u"}}},
                                       {"childFrames", JsonObject{}}})),
            "frame-children-invalid");

  auto parsed = parse(treeNode("top", "L", {treeNode("c", "L2")}));
  ASSERT_TRUE(parsed);
  EXPECT_FALSE(parsed->parent);
  EXPECT_EQ(parsed->children.at(0).parent, "top");
}

}  // namespace
}  // namespace browser_provider
