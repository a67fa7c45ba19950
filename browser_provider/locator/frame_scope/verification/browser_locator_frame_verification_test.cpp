// Frame scopes checked against a real page in chromium: same-site iframes in the tab's process, iframes of
// the other site out of process and nested in both ways; the owner answers no page gives come from a script.
#include "browser_provider/locator/frame_scope/verification/browser_locator_frame_verification.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "browser_provider/locator/frame_scope/testing/locator_frame_page_bed.hpp"
#include "foundation/concurrency/virtual_clock.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonObject;
using Failure = BrowserProgramFailure;
using Entry = BrowserLocatorFrameScope::Entry;
using Scope = BrowserLocatorFrameScope;

class LocatorFrameVerification : public testing::LocatorFramePageBed {
 protected:
  void SetUp() override { openPage("locator_frames.html"); }

  // `check` on the live scope of `selectors`, in one prepared session.
  template <class Check>
  void withScope(const std::vector<std::string>& selectors, Check check) {
    auto done = run([&](CorvaneZurireviDebuggerPageSession& s) -> std::expected<void, Failure> {
      auto scope = testing::liveFrameScope(s, selectors);
      if (!scope) return std::unexpected(scope.error());
      check(s, *scope);
      return {};
    });
    ASSERT_TRUE(done) << done.error().code();
  }
};

// A route, or the code of its failure as a route no command takes.
BrowserLocatorFrameRoute routed(const std::expected<BrowserLocatorFrameRoute, Failure>& route) {
  return route ? *route : BrowserLocatorFrameRoute("failed " + route.error().code());
}

TEST_F(LocatorFrameVerification, AcceptsLiveScopesThroughEveryKindOfFrame) {
  struct Case {
    const char* name;
    std::vector<std::string> selectors;
    // Owner commands, one pair per owned entry; frame tree reads besides the flat route lookups.
    std::size_t ownerCommands;
  };
  const Case cases[] = {
      {"the top document", {}, 0},
      {"a same-site frame", {"#same"}, 2},
      {"a frame of the other site", {"#cross"}, 2},
      {"its own site's frame inside it", {"#cross", "#nested"}, 4},
      {"this site's frame inside it", {"#cross", "#nested-cross"}, 4},
      {"a turned frame of the other site", {"#rotated"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    withScope(c.selectors, [&](CorvaneZurireviDebuggerPageSession& s, const Scope& scope) {
      const auto commandsBefore = chromium_->commands.size();
      const auto owners = sentCount("DOM.getFrameOwner") + sentCount("DOM.describeNode");
      const auto trees = sentCount("Page.getFrameTree");
      auto verified = resolveTargetFrame(s, scope);
      ASSERT_TRUE(verified) << testing::failureReason(verified.error());
      EXPECT_EQ(sentCount("DOM.getFrameOwner") + sentCount("DOM.describeNode") - owners, c.ownerCommands);
      // The top document alone: the tab-wide read and its own record, nothing else.
      if (c.selectors.empty()) {
        EXPECT_EQ(sentCount("Page.getFrameTree") - trees, 2u);
        EXPECT_EQ(chromium_->commands.size() - commandsBefore, 2u);
      }
    });
  }
}

TEST_F(LocatorFrameVerification, RoutesFramesOfOneProcessThroughTheFlatSessionOfItsFirstFrame) {
  withScope({"#cross", "#nested"}, [&](CorvaneZurireviDebuggerPageSession& s, const Scope& scope) {
    ASSERT_EQ(scope.entries.size(), 3u);
    ASSERT_TRUE(scope.entries[1].targetID);
    EXPECT_EQ(scope.entries[2].targetID, scope.entries[1].targetID);
    EXPECT_EQ(routed(resolveFrameRoute(s, scope, 0)), BrowserLocatorFrameRoute{});
    EXPECT_EQ(routed(resolveFrameRoute(s, scope, 1)), scope.entries[1].sessionID);
    EXPECT_EQ(routed(resolveFrameRoute(s, scope, 2)), scope.entries[1].sessionID);
    EXPECT_EQ(routed(ownerRoute(s, scope, scope.entries[2])), scope.entries[1].sessionID);
    // The first frame of the other process has its document there, the nested one beside its owner.
    EXPECT_EQ(verifyOwner(s, scope.entries[1], *scope.entries[1].ownerBackendNodeID, scope), 0);
    auto nestedDocument = verifyOwner(s, scope.entries[2], *scope.entries[2].ownerBackendNodeID, scope);
    ASSERT_TRUE(nestedDocument);
    EXPECT_GT(*nestedDocument, 0);
  });
  withScope({"#cross", "#nested-cross"}, [&](CorvaneZurireviDebuggerPageSession& s, const Scope& scope) {
    EXPECT_TRUE(isProcessBoundary(scope, 2));
    auto route = resolveFrameRoute(s, scope, 2);
    ASSERT_TRUE(route);
    EXPECT_TRUE(*route);
    EXPECT_NE(*route, scope.entries[1].sessionID);
  });
}

TEST_F(LocatorFrameVerification, RefusesScopesThePageNoLongerFits) {
  struct Case {
    const char* name;
    std::vector<std::string> selectors;
    std::function<void(Scope&)> change;
    std::string expected;  // a reason, or a failure code
  };
  const auto changed = Failure::documentChanged().code();
  const Case cases[] = {
      {"another main frame", {"#same"}, [](Scope& s) { s.entries[0].frameID = "OTHER"; }, changed},
      {"a main frame with a target", {}, [](Scope& s) { s.entries[0].targetID = "T"; }, changed},
      {"another document in a same-site frame", {"#same"}, [](Scope& s) { s.entries[1].loaderID = "OLD"; }, changed},
      {"another document at the root of a process",
       {"#cross"},
       [](Scope& s) { s.entries[1].loaderID = "OLD"; },
       changed},
      {"another parent at the root of a process",
       {"#cross"},
       [](Scope& s) { s.entries[1].parentID = "OTHER"; },
       changed},
      {"another target", {"#cross"}, [](Scope& s) { s.entries[1].targetID = "OTHER"; }, changed},
      {"another parent inside a process",
       {"#cross", "#nested"},
       [](Scope& s) { s.entries[2].parentID.reset(); },
       changed},
      {"another owner",
       {"#same"},
       [](Scope& s) { *s.entries[1].ownerBackendNodeID += 1000; },
       "frame-locator-owner-changed"},
      {"a frame no tree holds",
       {"#same"},
       [](Scope& s) { s.entries[1].frameID = "GONE"; },
       "frame-locator-frame-not-unique"},
      {"a frame of the other site taken for this process",
       {"#cross"},
       [](Scope& s) { s.entries[1].targetID.reset(); },
       "frame-locator-frame-not-unique"},
      {"no entries", {}, [](Scope& s) { s.entries.clear(); }, "frame-locator-empty-path"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    withScope(c.selectors, [&](CorvaneZurireviDebuggerPageSession& s, const Scope& live) {
      Scope stored = live;
      c.change(stored);
      auto verified = resolveTargetFrame(s, stored);
      ASSERT_FALSE(verified);
      EXPECT_EQ(testing::failureReason(verified.error()), c.expected);
    });
  }
  // Taken for this process, the frame of the other site has no document beside its owner.
  withScope({"#cross"}, [&](CorvaneZurireviDebuggerPageSession& s, const Scope& live) {
    Scope stored = live;
    stored.entries[1].targetID.reset();
    auto owner = verifyOwner(s, stored.entries[1], *stored.entries[1].ownerBackendNodeID, stored);
    ASSERT_FALSE(owner);
    EXPECT_EQ(testing::failureReason(owner.error()), "frame-locator-out-of-process-frame-routing-unsupported");
  });
}

TEST_F(LocatorFrameVerification, NoticesAFrameThatShowsAnotherDocument) {
  for (const std::string owner : {"same", "cross"}) {
    SCOPED_TRACE(owner);
    std::optional<Scope> stored;
    withScope({"#" + owner}, [&](CorvaneZurireviDebuggerPageSession&, const Scope& live) { stored = live; });
    ASSERT_TRUE(stored);
    const auto site = owner == "same" ? "" : "http://site-b.test:" + std::to_string(pages_->port());
    EXPECT_EQ(evaluateIn({}, "new Promise(done => { const f = document.getElementById('" + owner +
                                 "'); f.onload = () => done(true); f.src = '" + site + "/pages/child.html'; })"),
              Json(true));
    auto verified = run([&](CorvaneZurireviDebuggerPageSession& s) { return resolveTargetFrame(s, *stored); });
    ASSERT_FALSE(verified);
    EXPECT_EQ(verified.error(), Failure::documentChanged());
  }
}

// Owner answers of shapes no page gives, for the scope [M, A] whose A is owned by node 42.
TEST(BrowserLocatorFrameOwnerCheck, AcceptsOnlyTheSameOwnerOfTheSameFrameWithItsDocument) {
  const Json document = JsonObject{{"nodeType", 9}, {"backendNodeId", 5}};
  const auto describing = [](Json backend, Json frame, std::optional<Json> contentDocument) {
    JsonObject node{{"backendNodeId", std::move(backend)}, {"frameId", std::move(frame)}};
    if (contentDocument) node.emplace("contentDocument", std::move(*contentDocument));
    return Json(JsonObject{{"node", std::move(node)}});
  };
  struct Case {
    const char* name;
    Json owner;
    Json described;
    std::expected<std::int64_t, Failure> expected;
  };
  const auto changed = std::unexpected(Failure::stalePageReference("frame-locator-owner-changed"));
  const auto unsupported =
      std::unexpected(Failure::stalePageReference("frame-locator-out-of-process-frame-routing-unsupported"));
  const Json ownerOf42 = JsonObject{{"backendNodeId", std::uint64_t{42}}};
  const Case cases[] = {
      {"the owner as an unsigned integer", ownerOf42, describing(42, "A", document), 5},
      {"the owner as a double", JsonObject{{"backendNodeId", 42.0}}, describing(42, "A", document), changed},
      {"another owner", JsonObject{{"backendNodeId", 43}}, describing(42, "A", document), changed},
      {"no owner", JsonObject{}, describing(42, "A", document), changed},
      {"a described node that owns another frame", ownerOf42, describing(42, "B", document), changed},
      {"another described node", ownerOf42, describing(43, "A", document), changed},
      {"no described node", ownerOf42, JsonObject{}, changed},
      {"no content document", ownerOf42, describing(42, "A", std::nullopt), unsupported},
      {"a content element", ownerOf42, describing(42, "A", JsonObject{{"nodeType", 1}, {"backendNodeId", 5}}),
       unsupported},
      {"a content document without id", ownerOf42,
       describing(42, "A", JsonObject{{"nodeType", 9}, {"backendNodeId", 0}}), unsupported},
  };
  const Scope scope{{Entry{"M", "L-M", {}, {}, {}, {}, {}, {}}, Entry{"A", "L-A", "M", 42, {}, {}, {}, {}}}};
  for (const Case& c : cases) {
    foundation::VirtualClock clock;
    testing::ScriptedPageCommands connection([&](const testing::ScriptedPageCommand& command) {
      return std::optional<testing::ScriptedPageCommands::Answer>(command.method == "DOM.getFrameOwner" ? c.owner
                                                                                                        : c.described);
    });
    CorvaneZurireviDebuggerPageSession session(connection, clock, BrowserPageTarget{"i", "c", 1},
                                               CorvaneZurireviPageOperation::inspect,
                                               clock.now() + std::chrono::seconds(5));
    EXPECT_EQ(verifyOwner(session, scope.entries[1], 42, scope), c.expected) << c.name;
    EXPECT_EQ(connection.commands.front().parameters, Json(JsonObject{{"frameId", "A"}})) << c.name;
  }
}

}  // namespace
}  // namespace browser_provider
