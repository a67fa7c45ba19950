// The locator world and child documents in chromium, in frames of the tab's process and of others; the
// answers no page gives from a script.
#include "browser_provider/locator/frame_worlds/locator_isolated_world.hpp"

#include <gtest/gtest.h>

#include "browser_provider/locator/frame_scope/testing/locator_frame_page_bed.hpp"
#include "foundation/concurrency/virtual_clock.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using Failure = BrowserProgramFailure;
using Scope = BrowserLocatorFrameScope;
using Session = CorvaneZurireviDebuggerPageSession;

class LocatorWorldBed : public testing::LocatorFramePageBed {
 protected:
  void SetUp() override { openPage("locator_frames.html"); }

  // `expression` in the locator world of the frame `selectors` reach, in a page session of its own.
  Json inLocatorWorld(const std::vector<std::string>& selectors, const std::string& expression) {
    auto value = run([&](Session& s) -> std::expected<Json, Failure> {
      auto scope = testing::liveFrameScope(s, selectors);
      if (!scope) return std::unexpected(scope.error());
      auto context = createLocatorIsolatedWorld(s, *scope);
      if (!context) return std::unexpected(context.error());
      auto answer = s.sendCommand(
          "Runtime.evaluate", JsonObject{{"expression", expression}, {"contextId", *context}, {"returnByValue", true}},
          std::nullopt, {}, scope->entries.back().sessionID);
      if (!answer) return std::unexpected(answer.error());
      return *answer->find("result")->find("value");
    });
    EXPECT_TRUE(value) << (value ? "" : value.error().code());
    return value.value_or(Json());
  }
};

// Later work keeps state in a named world between operations; this is what makes that hold.
TEST_F(LocatorWorldBed, ChromiumGivesOneWorldPerNameAndDocumentAcrossPageSessions) {
  for (const std::vector<std::string>& selectors :
       {std::vector<std::string>{"#same"}, std::vector<std::string>{"#cross"}}) {
    SCOPED_TRACE(selectors.front());
    const auto path = inLocatorWorld(selectors, "globalThis.probe = location.pathname");
    EXPECT_EQ(path, Json(selectors.front() == "#same" ? "/pages/locator_frame_child.html"
                                                      : "/pages/locator_frame_outer.html"));
    // Another page session, another debugger attachment: the same world, with the global still there.
    EXPECT_EQ(inLocatorWorld(selectors, "globalThis.probe"), path);
    // A world of another name does not share it.
    EXPECT_EQ(evaluateIn(selectors, "typeof globalThis.probe"), Json("undefined"));
  }
  // Asked twice in one session, chromium names the same context.
  auto twice = run([&](Session& s) -> std::expected<std::pair<std::int64_t, std::int64_t>, Failure> {
    auto scope = testing::liveFrameScope(s, {});
    if (!scope) return std::unexpected(scope.error());
    auto first = createLocatorIsolatedWorld(s, *scope);
    auto second = createLocatorIsolatedWorld(s, *scope);
    if (!first || !second) return std::unexpected(first ? second.error() : first.error());
    return std::pair{*first, *second};
  });
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice->first, twice->second);
  // A new document in the frame starts a new world.
  EXPECT_EQ(evaluateIn({},
                       "new Promise(done => { const f = document.getElementById('same'); f.onload = () => done(true); "
                       "f.src = '/pages/locator_frame_child.html?again'; })"),
            Json(true));
  EXPECT_EQ(inLocatorWorld({"#same"}, "typeof globalThis.probe"), Json("undefined"));
}

TEST_F(LocatorWorldBed, FindsTheDocumentOfAChildFrameBesideItsOwnerOrInItsOwnProcess) {
  struct Case {
    const char* name;
    std::vector<std::string> selectors;
    const char* documentPath;
  };
  const Case cases[] = {
      {"same site", {"#same"}, "/pages/locator_frame_child.html"},
      {"other site", {"#cross"}, "/pages/locator_frame_outer.html"},
      {"same process inside another", {"#cross", "#nested"}, "/pages/locator_frame_child.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto described = run([&](Session& s) -> std::expected<Json, Failure> {
      auto scope = testing::liveFrameScope(s, c.selectors);
      if (!scope) return std::unexpected(scope.error());
      auto node = childDocumentNodeID(s, *scope);
      if (!node) return std::unexpected(node.error());
      auto answer = s.sendCommand("DOM.describeNode", JsonObject{{"nodeId", *node}}, std::nullopt, {},
                                  scope->entries.back().sessionID);
      if (!answer) return std::unexpected(answer.error());
      return *answer->find("node");
    });
    ASSERT_TRUE(described) << described.error().code();
    EXPECT_EQ(*described->find("nodeType"), Json(9));
    EXPECT_TRUE(described->findString("documentURL")->ends_with(c.documentPath))
        << *described->findString("documentURL");
  }
  auto topOnly = run([&](Session& s) -> std::expected<std::int64_t, Failure> {
    auto scope = testing::liveFrameScope(s, {});
    if (!scope) return std::unexpected(scope.error());
    return childDocumentNodeID(s, *scope);
  });
  ASSERT_FALSE(topOnly);
  EXPECT_EQ(topOnly.error(), Failure::stalePageReference("frame-locator-child-document-required"));
}

// Answers of shapes no page gives, for a world in the top document and the document of a same-process child.
TEST(BrowserLocatorWorldAnswers, RefusesContextsAndNodesThatAreNoPositiveIntegers) {
  const Scope top{{{"M", "L-M", {}, {}, {}, {}, {}, {}}}};
  const Scope child{{{"M", "L-M", {}, {}, {}, {}, {}, {}}, {"A", "L-A", "M", 42, {}, {}, {}, {}}}};
  const Json childTree = JsonObject{
      {"frameTree",
       JsonObject{{"frame", JsonObject{{"id", "M"}, {"loaderId", "L-M"}}},
                  {"childFrames", JsonArray{JsonObject{{"frame", JsonObject{{"id", "A"}, {"loaderId", "L-A"}}}}}}}}};
  const Json owner =
      JsonObject{{"node", JsonObject{{"backendNodeId", 42},
                                     {"frameId", "A"},
                                     {"contentDocument", JsonObject{{"nodeType", 9}, {"backendNodeId", 5}}}}}};
  struct Case {
    const char* name;
    const Scope* scope;
    Json answer;  // of the command that decides
    std::expected<std::int64_t, Failure> expected;
  };
  const auto contextInvalid = std::unexpected(Failure::stalePageReference("frame-locator-context-invalid"));
  const auto rootInvalid = std::unexpected(Failure::stalePageReference("frame-locator-DOM-root-invalid"));
  const auto unavailable = std::unexpected(Failure::stalePageReference("frame-locator-child-DOM-root-unavailable"));
  const Case cases[] = {
      {"context 1", &top, JsonObject{{"executionContextId", std::uint64_t{1}}}, 1},
      {"context 0", &top, JsonObject{{"executionContextId", 0}}, contextInvalid},
      {"a negative context", &top, JsonObject{{"executionContextId", -3}}, contextInvalid},
      {"a context as a double", &top, JsonObject{{"executionContextId", 3.0}}, contextInvalid},
      {"no context", &top, JsonObject{}, contextInvalid},
      {"a document root 0", &child, JsonObject{{"root", JsonObject{{"nodeId", 0}}}}, rootInvalid},
      {"no document root", &child, JsonObject{}, rootInvalid},
      {"one pushed node", &child, JsonObject{{"nodeIds", JsonArray{Json(9)}}}, 9},
      {"two pushed nodes", &child, JsonObject{{"nodeIds", JsonArray{Json(9), Json(10)}}}, unavailable},
      {"a pushed node 0", &child, JsonObject{{"nodeIds", JsonArray{Json(0)}}}, unavailable},
      {"no pushed nodes", &child, JsonObject{{"nodeIds", JsonArray{}}}, unavailable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    foundation::VirtualClock clock;
    testing::ScriptedPageCommands connection(
        [&](const testing::ScriptedPageCommand& command) -> std::optional<testing::ScriptedPageCommands::Answer> {
          if (command.method == "Page.getFrameTree") return childTree;
          if (command.method == "DOM.getFrameOwner") return Json(JsonObject{{"backendNodeId", 42}});
          if (command.method == "DOM.describeNode") return owner;
          if (command.method == "DOM.getDocument" && c.scope == &child && c.answer.find("root") == nullptr &&
              c.answer.find("nodeIds") != nullptr) {
            return Json(JsonObject{{"root", JsonObject{{"nodeId", 1}}}});
          }
          return c.answer;
        });
    Session session(connection, clock, BrowserPageTarget{"i", "c", 1}, CorvaneZurireviPageOperation::inspect,
                    clock.now() + std::chrono::seconds(5));
    if (c.scope == &top) {
      EXPECT_EQ(createLocatorIsolatedWorld(session, top), c.expected);
      EXPECT_EQ(connection.commands.front().parameters,
                Json(JsonObject{
                    {"frameId", "M"}, {"worldName", "corvane-talvo-locator-v1"}, {"grantUniveralAccess", false}}));
    } else {
      EXPECT_EQ(childDocumentNodeID(session, child), c.expected);
    }
    EXPECT_FALSE(connection.commands.front().sessionID);
  }
}

}  // namespace
}  // namespace browser_provider
