// The rules of flat frame routing that no real browser shows on demand (two sessions showing one frame,
// a session gone between two snapshots, a root attachment replaced), on a connection scripted here; the
// connection is an in-process interface, and browser_flat_frame_route_test.cpp runs the same code on a
// real browser.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "browser_provider/prepared_sessions/frames/browser_flat_frame_route.hpp"
#include "browser_provider/prepared_sessions/runner/prepared_session_runner.hpp"
#include "foundation/concurrency/virtual_clock.hpp"

namespace browser_provider {
namespace {

using namespace std::chrono_literals;
using Failure = BrowserProgramFailure;
using Snapshot = DebuggerFlatSessionSnapshot;

foundation::JsonObject childTree(std::string id, std::optional<std::string> parent = "MAIN") {
  foundation::JsonObject frame{{"id", std::move(id)}, {"loaderId", "L"}, {"url", "https://b.test/"}};
  if (parent) frame.emplace("parentId", *parent);
  return foundation::JsonObject{{"frameTree", foundation::JsonObject{{"frame", std::move(frame)}}}};
}

class ScriptedFlatConnection final : public PageSessionConnection {
 public:
  // Each snapshot taken is the next of these; the last one repeats.
  std::deque<Snapshot> snapshots;
  std::map<std::string, foundation::JsonObject> frameTrees;  // by child session
  std::optional<Failure> snapshotFailure;
  std::size_t eventsLeft = 0;
  std::vector<std::string> log;

  std::expected<BrowserProgramJSONValue, Failure> call(const foundation::JsonObject& arguments) override {
    if (*findString(arguments, "namespace") == "tabs") {
      return BrowserProgramJSONValue(foundation::JsonObject{{"id", std::int64_t{5}}, {"windowId", std::int64_t{1}}});
    }
    const auto& list = *findMember(arguments, "arguments")->ifArray();
    const auto* session = list[0].findString("sessionId");
    const auto& method = *list[1].ifString();
    log.push_back(method + (session != nullptr ? " " + *session : ""));
    if (method == "Page.getFrameTree" && session != nullptr) return BrowserProgramJSONValue(frameTrees.at(*session));
    return BrowserProgramJSONValue(foundation::JsonObject{});
  }
  std::expected<void, Failure> acquireDebuggerLease(std::int64_t, TimePoint) override { return {}; }
  std::expected<void, Failure> releaseDebuggerLease(std::int64_t, TimePoint) override { return {}; }
  std::expected<std::string, Failure> prepareFlatSessions(std::int64_t, TimePoint) override {
    log.emplace_back("prepare");
    return "subscription";
  }
  std::expected<Snapshot, Failure> flatSessionSnapshot(std::int64_t, TimePoint) override {
    if (snapshotFailure && log.size() > 1) return std::unexpected(*snapshotFailure);
    auto snapshot = snapshots.front();
    if (snapshots.size() > 1) snapshots.pop_front();
    return snapshot;
  }
  std::expected<std::optional<BrowserProgramJSONValue>, Failure> waitForDebuggerEvent(const std::string&,
                                                                                      TimePoint) override {
    log.emplace_back("wait");
    if (eventsLeft == 0) return std::nullopt;
    --eventsLeft;
    return BrowserProgramJSONValue(foundation::JsonObject{});
  }
  std::expected<void, Failure> unsubscribeDebuggerEvents(const std::string& id, TimePoint) override {
    log.push_back("unsubscribe " + id);
    return {};
  }
};

Snapshot snapshotOf(std::string attachment, std::vector<std::string> sessions) {
  Snapshot snapshot{std::move(attachment), {}};
  for (auto& session : sessions) snapshot.children.push_back({session, std::nullopt, "target-" + session});
  return snapshot;
}

TEST(FlatFrameRouteRules, RefusesRoutesThatDoNotHold) {
  struct Case {
    const char* name;
    std::deque<Snapshot> snapshots;
    std::map<std::string, foundation::JsonObject> trees;
    std::expected<BrowserFlatFrameRoute, Failure> expected;
  };
  const auto stale = [](const char* reason) { return std::unexpected(Failure::stalePageReference(reason)); };
  const std::vector<Case> cases = {
      {"found", {snapshotOf("A", {"s1", "s2"})}, {{"s1", childTree("X")}, {"s2", childTree("F")}},
       BrowserFlatFrameRoute{"s2", "target-s2", "F", "L", "MAIN", "A"}},
      {"two sessions show the frame", {snapshotOf("A", {"s1", "s2"})}, {{"s1", childTree("F")}, {"s2", childTree("F")}},
       stale("flat-frame-frame-session-ambiguous")},
      {"session gone before the check", {snapshotOf("A", {"s1"}), snapshotOf("A", {"s1"}), snapshotOf("A", {})},
       {{"s1", childTree("F")}}, stale("flat-frame-frame-session-changed")},
      {"attachment replaced before the check", {snapshotOf("A", {"s1"}), snapshotOf("A", {"s1"}), snapshotOf("B", {"s1"})},
       {{"s1", childTree("F")}}, stale("flat-frame-frame-session-changed")},
      {"attachment replaced after preparing", {snapshotOf("A", {}), snapshotOf("B", {"s1"})}, {{"s1", childTree("F")}},
       stale("flat-frame-attachment-changed")},
      {"child root without a parent", {snapshotOf("A", {"s1", "s2"})},
       {{"s1", childTree("X", std::nullopt)}, {"s2", childTree("F")}}, stale("flat-frame-child-frame-tree-invalid")},
      {"child tree not an object", {snapshotOf("A", {"s1"})}, {{"s1", foundation::JsonObject{{"frameTree", "x"}}}},
       stale("flat-frame-child-frame-tree-invalid")},
      {"no child shows it", {snapshotOf("A", {"s1"})}, {{"s1", childTree("X")}},
       stale("flat-frame-selected-frame-session-unavailable")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    foundation::VirtualClock clock;
    ScriptedFlatConnection connection;
    connection.snapshots = c.snapshots;
    connection.frameTrees = c.trees;
    CorvaneZurireviDebuggerPageSession session(connection, clock, {"i", "c", 5}, CorvaneZurireviPageOperation::inspect,
                                               clock.now() + 10s);
    EXPECT_EQ(resolveFlatFrameRoute(session, "F"), c.expected);
  }
}

TEST(FlatFrameRouteRules, WaitsForAnEventOnlyWhenEveryChildIsEnabled) {
  foundation::VirtualClock clock;
  ScriptedFlatConnection connection;
  // The frame's session appears after the first pass, which then waits for an event.
  connection.snapshots = {snapshotOf("A", {}), snapshotOf("A", {"s1"}), snapshotOf("A", {"s1"}),
                          snapshotOf("A", {"s1", "s2"}), snapshotOf("A", {"s1", "s2"})};
  connection.frameTrees = {{"s1", childTree("X")}, {"s2", childTree("F")}};
  connection.eventsLeft = 1;
  CorvaneZurireviDebuggerPageSession session(connection, clock, {"i", "c", 5}, CorvaneZurireviPageOperation::click,
                                             clock.now() + 10s);
  auto route = resolveFlatFrameRoute(session, "F");
  ASSERT_TRUE(route) << route.error().code();
  EXPECT_EQ(route->sessionID, "s2");
  EXPECT_EQ(connection.log, (std::vector<std::string>{
                                "prepare", "Target.setAutoAttach",
                                "Page.enable s1", "Target.setAutoAttach s1", "Page.getFrameTree s1", "wait",
                                "Page.getFrameTree s1", "Page.enable s2", "Target.setAutoAttach s2", "Page.getFrameTree s2"}));
  EXPECT_EQ(session.flatAttachmentID, "A");
  EXPECT_EQ(session.initializedFlatSessions, (std::set<std::string, std::less<>>{"s1", "s2"}));
}

TEST(FlatFrameRouteRules, TheSubscriptionIsEndedEvenWhenTheResolutionFailsAfterPreparing) {
  foundation::VirtualClock clock;
  ScriptedFlatConnection connection;
  connection.snapshots = {snapshotOf("A", {})};
  connection.snapshotFailure = Failure::zurireviAPIError("API_ERROR", "gone");
  CorvaneZurireviDebuggerPageSession session(connection, clock, {"i", "c", 5}, CorvaneZurireviPageOperation::inspect,
                                             clock.now() + 10s);
  auto route = runPrepared(session, [](CorvaneZurireviDebuggerPageSession& s) { return resolveFlatFrameRoute(s, "F"); });
  ASSERT_FALSE(route);
  EXPECT_EQ(connection.log.back(), "unsubscribe subscription");
}

TEST(FlatFrameRouteRules, AutoAttachesIframesFlatWithoutPausingThem) {
  EXPECT_EQ(BrowserProgramJSONValue(flatAutoAttachParameters()),
            BrowserProgramJSONValue(foundation::JsonObject{
                {"autoAttach", true},
                {"waitForDebuggerOnStart", false},
                {"flatten", true},
                {"filter", foundation::JsonArray{foundation::JsonObject{{"type", "iframe"}, {"exclude", false}}}},
            }));
}

}  // namespace
}  // namespace browser_provider
