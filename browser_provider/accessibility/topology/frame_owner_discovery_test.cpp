// Snapshots and DevTools answers no real page gives; the real ones are in the capture's chromium tests.
#include "browser_provider/accessibility/topology/frame_owner_discovery.hpp"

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

// The document of frame "F" with an html element (backend 1), an iframe (2) owning "C" and an object (3)
// that shows no frame.
struct OwnerPage {
  JsonArray strings{"F", "HTML", "iframe", "OBJECT", "other"};
  JsonArray documents{JsonObject{
      {"frameId", 0}, {"nodes", JsonObject{{"nodeName", JsonArray{1, 2, 3}}, {"backendNodeId", JsonArray{1, 2, 3}}}}}};
  std::function<Json(std::int64_t)> describe = [](std::int64_t backend) {
    JsonObject node{{"backendNodeId", backend}};
    if (backend == 2) {
      node.emplace("frameId", "C");
      node.emplace("contentDocument", JsonObject{{"nodeType", 9}, {"backendNodeId", 20}});
    }
    return Json(JsonObject{{"node", std::move(node)}});
  };
  std::function<Json(const std::string&)> owner = [](const std::string&) {
    return Json(JsonObject{{"backendNodeId", 2}});
  };
};

struct Discovered {
  std::expected<std::vector<BrowserAXFrameOwnerDiscovery::Owner>, BrowserProgramFailure> owners;
  std::vector<std::string> methods;
};

Discovered discoverOn(const OwnerPage& page) {
  testing::ScriptedPageCommands commands(
      [&](const testing::ScriptedPageCommand& command) -> std::optional<testing::ScriptedPageCommands::Answer> {
        if (command.method == "DOM.describeNode") {
          return BrowserProgramJSONValue(page.describe(*integerValue(*command.parameters.find("backendNodeId"))));
        }
        if (command.method == "DOM.getFrameOwner") {
          return BrowserProgramJSONValue(page.owner(*command.parameters.find("frameId")->ifString()));
        }
        return std::nullopt;
      });
  foundation::SystemClock clock;
  CorvaneZurireviDebuggerPageSession session(commands, clock, BrowserPageTarget{"i", "c", 1},
                                             CorvaneZurireviPageOperation::inspect,
                                             clock.now() + std::chrono::seconds(5));
  const Json snapshot = JsonObject{{"strings", page.strings}, {"documents", page.documents}};
  auto owners = BrowserAXFrameOwnerDiscovery::discover(snapshot, "F", session, std::nullopt);
  return {std::move(owners), commands.methods()};
}

JsonArray& nodeArray(OwnerPage& page, std::string_view name) {
  return *page.documents[0].ifObject()->at("nodes").ifObject()->at(std::string(name)).ifArray();
}

TEST(AXFrameOwnerDiscovery, ProvesEachOwnerBothWaysAndSkipsObjectsWithoutFrames) {
  OwnerPage page;
  auto found = discoverOn(page);
  ASSERT_TRUE(found.owners) << testing::axFailureEvidence(found.owners.error());
  EXPECT_EQ(*found.owners, (std::vector<BrowserAXFrameOwnerDiscovery::Owner>{{2, "C", true}}));
  EXPECT_EQ(found.methods, (std::vector<std::string>{"DOM.describeNode", "DOM.getFrameOwner", "DOM.describeNode"}));

  // Without a loaded content document the frame lives in another process.
  page.describe = [](std::int64_t backend) {
    return Json(JsonObject{{"node", JsonObject{{"backendNodeId", backend}, {"frameId", "C"}}}});
  };
  nodeArray(page, "nodeName") = JsonArray{1, 2};
  nodeArray(page, "backendNodeId") = JsonArray{1, 2};
  found = discoverOn(page);
  ASSERT_TRUE(found.owners);
  EXPECT_FALSE(found.owners->at(0).hasContentDocument);

  // A document without owner elements costs no command; a zero backend id off an owner is ignored.
  nodeArray(page, "nodeName") = JsonArray{1, 1};
  nodeArray(page, "backendNodeId") = JsonArray{0, 1};
  found = discoverOn(page);
  ASSERT_TRUE(found.owners);
  EXPECT_TRUE(found.owners->empty());
  EXPECT_TRUE(found.methods.empty());
}

TEST(AXFrameOwnerDiscovery, RefusesSnapshotsAndAnswersThatDoNotProveTheOwnership) {
  struct Case {
    std::string name;
    std::function<void(OwnerPage&)> change;
    std::string evidence;
  };
  const std::vector<Case> cases{
      {"two documents of the frame", [](OwnerPage& p) { p.documents.push_back(p.documents[0]); },
       "document-nodes-invalid"},
      {"no document of the frame", [](OwnerPage& p) { p.documents[0].ifObject()->at("frameId") = 4; },
       "document-nodes-invalid"},
      {"a malformed document of another frame",
       [](OwnerPage& p) {
         p.documents.push_back(JsonObject{{"frameId", -1}});
       },
       "document-frame-invalid"},
      {"arrays of different lengths", [](OwnerPage& p) { nodeArray(p, "backendNodeId").pop_back(); },
       "document-nodes-invalid"},
      {"a node name off the table", [](OwnerPage& p) { nodeArray(p, "nodeName")[0] = 99; }, "node-name-invalid"},
      {"an owner with backend id 0", [](OwnerPage& p) { nodeArray(p, "backendNodeId")[1] = 0; },
       "owner-backend-invalid"},
      {"another node described",
       [](OwnerPage& p) {
         p.describe = [](std::int64_t) { return Json(JsonObject{{"node", JsonObject{{"backendNodeId", 7}}}}); };
       },
       "owner-identity-changed"},
      {"an iframe without frame",
       [](OwnerPage& p) {
         p.describe = [](std::int64_t backend) {
           return Json(JsonObject{{"node", JsonObject{{"backendNodeId", backend}}}});
         };
       },
       "frame-owner-document-unavailable"},
      {"two owners of one frame",
       [](OwnerPage& p) {
         p.strings[3] = "IFRAME";
         p.describe = [](std::int64_t backend) {
           return Json(JsonObject{{"node", JsonObject{{"backendNodeId", backend}, {"frameId", "C"}}}});
         };
         p.owner = [](const std::string&) { return Json(JsonObject{{"backendNodeId", 2}}); };
       },
       "duplicate-frame-owner"},
      {"the frame owned by another element",
       [](OwnerPage& p) { p.owner = [](const std::string&) {
                            return Json(JsonObject{{"backendNodeId", 9}});
                          }; },
       "frame-owner-changed"},
      {"too many documents", [](OwnerPage& p) { p.documents.resize(4'097, p.documents[0]); }, "snapshot-invalid"},
  };
  for (const auto& c : cases) {
    OwnerPage page;
    c.change(page);
    auto found = discoverOn(page);
    ASSERT_FALSE(found.owners) << c.name;
    EXPECT_EQ(testing::axFailureEvidence(found.owners.error()), "browser.ax.frameOwners/" + c.evidence) << c.name;
  }
}

}  // namespace
}  // namespace browser_provider
