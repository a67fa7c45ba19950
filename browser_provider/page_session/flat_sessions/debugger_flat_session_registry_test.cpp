#include "browser_provider/page_session/flat_sessions/debugger_flat_session_registry.hpp"

#include <gtest/gtest.h>

#include "browser_provider/values/json/browser_program_json_testing.hpp"
#include "foundation/text/uuid.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;
using FlatSnapshot = DebuggerFlatSessionSnapshot;
constexpr std::int64_t kFlatSessionTab = 7;
constexpr std::string_view kAttachedMethod = "Target.attachedToTarget";
constexpr std::string_view kDetachedMethod = "Target.detachedFromTarget";

std::unexpected<Failure> flatSessionRefusal(std::string evidence) {
  return std::unexpected(Failure::zurireviResponseInvalid("debugger.flatSession", std::move(evidence)));
}

foundation::JsonObject targetAttached(std::string_view session, std::string_view target) {
  return {{"sessionId", std::string(session)},
          {"targetInfo", foundation::JsonObject{{"targetId", std::string(target)}, {"type", "iframe"}}}};
}
foundation::JsonObject targetDetached(std::string_view session) { return {{"sessionId", std::string(session)}}; }

// A registry whose attachments are numbered, with tab 7 attached and prepared.
struct PreparedFlatSessionTab {
  PreparedFlatSessionTab() : registry([this] { return "attachment-" + std::to_string(++attachments); }) {
    registry.recordRootAttachment(kFlatSessionTab);
    EXPECT_TRUE(registry.markTabPrepared(kFlatSessionTab).has_value());
  }
  std::expected<void, Failure> event(std::optional<std::string> source, std::string_view method,
                                     const foundation::JsonObject& parameters) {
    return registry.handleTargetEvent(kFlatSessionTab, source, method, parameters);
  }
  std::vector<std::string> sessions() const {
    std::vector<std::string> ids;
    const auto snapshot = registry.snapshot(kFlatSessionTab);
    for (const auto& child : snapshot.value().children) ids.push_back(child.sessionID);
    return ids;
  }
  int attachments = 0;
  DebuggerFlatSessionRegistry registry;
};

TEST(FlatSessionRegistryEvents, AttachEventsAddChildrenUnderOwnedParentsOnly) {
  PreparedFlatSessionTab tab;
  EXPECT_TRUE(tab.event(std::nullopt, kAttachedMethod, targetAttached("S1", "T1")));
  EXPECT_TRUE(tab.event(std::nullopt, kAttachedMethod, targetAttached("S1", "T1")));  // reported again
  EXPECT_TRUE(tab.event("S1", kAttachedMethod, targetAttached("S2", "T2")));
  struct Case {
    std::optional<std::string> source;
    std::string_view method;
    foundation::JsonObject parameters;
    std::expected<void, Failure> expected;
  } const cases[] = {
      {"S2", kAttachedMethod, targetAttached("S1", "T1"), flatSessionRefusal("flat-session-identity-conflict")},
      {std::nullopt, kAttachedMethod, targetAttached("S1", "T9"), flatSessionRefusal("flat-session-identity-conflict")},
      {"S9", kAttachedMethod, targetAttached("S3", "T3"), flatSessionRefusal("flat-session-parent-not-owned")},
      {std::nullopt, kAttachedMethod, {{"targetInfo", foundation::JsonObject{{"targetId", "T3"}}}}, flatSessionRefusal("flat-session-child-missing")},
      {std::nullopt, kAttachedMethod, targetAttached("", "T3"),
       std::unexpected(Failure::zurireviResponseInvalid("Target.attachedToTarget", "debugger-source-session-invalid"))},
      {std::nullopt, kAttachedMethod, {{"sessionId", nullptr}},
       std::unexpected(Failure::zurireviResponseInvalid("Target.attachedToTarget", "debugger-source-session-invalid"))},
      {std::nullopt, kAttachedMethod, {{"sessionId", "S3"}}, flatSessionRefusal("flat-session-target-invalid")},
      {std::nullopt, kAttachedMethod, {{"sessionId", "S3"}, {"targetInfo", "T3"}}, flatSessionRefusal("flat-session-target-invalid")},
      {std::nullopt, kAttachedMethod, {{"sessionId", "S3"}, {"targetInfo", foundation::JsonObject{}}}, flatSessionRefusal("flat-session-target-invalid")},
      {std::nullopt, kAttachedMethod, {{"sessionId", "S3"}, {"targetInfo", foundation::JsonObject{{"targetId", 3}}}},
       std::unexpected(Failure::zurireviResponseInvalid("Target.attachedToTarget", "debugger-source-session-invalid"))},
      {"S1", kAttachedMethod, targetAttached("S1", "T1"), flatSessionRefusal("flat-session-target-invalid")},
      {std::nullopt, "Page.frameAttached", targetAttached("S5", "T5"), {}},
      {std::nullopt, kDetachedMethod, {}, flatSessionRefusal("flat-session-child-missing")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tab.event(c.source, c.method, c.parameters), c.expected) << c.method;
    EXPECT_EQ(tab.registry.snapshot(kFlatSessionTab),
              (FlatSnapshot{"attachment-1", {{"S1", std::nullopt, "T1"}, {"S2", "S1", "T2"}}}));
  }
}

TEST(FlatSessionRegistryEvents, EventsBeforeTheTabIsPreparedChangeNothing) {
  int attachments = 0;
  DebuggerFlatSessionRegistry registry([&] { return "attachment-" + std::to_string(++attachments); });
  EXPECT_TRUE(registry.handleTargetEvent(kFlatSessionTab, std::nullopt, kAttachedMethod, targetAttached("S1", "T1")));
  registry.recordRootAttachment(kFlatSessionTab);
  EXPECT_TRUE(registry.handleTargetEvent(kFlatSessionTab, "S9", kAttachedMethod, targetAttached("S1", "T1")));
  EXPECT_EQ(registry.markTabPrepared(8), flatSessionRefusal("flat-session-root-not-attached"));
  EXPECT_FALSE(registry.enabled());
  ASSERT_TRUE(registry.markTabPrepared(kFlatSessionTab));
  EXPECT_TRUE(registry.enabled());
  EXPECT_EQ(registry.snapshot(kFlatSessionTab), (FlatSnapshot{"attachment-1", {}}));
}

TEST(FlatSessionRegistryEvents, TheFourThousandNinetySeventhChildIsRefusedButARepeatIsNot) {
  PreparedFlatSessionTab tab;
  for (std::size_t index = 0; index < DebuggerFlatSessionRegistry::kMaximumChildrenPerTab; ++index) {
    ASSERT_TRUE(tab.event(std::nullopt, kAttachedMethod, targetAttached("S" + std::to_string(index), "T")));
  }
  EXPECT_EQ(tab.event(std::nullopt, kAttachedMethod, targetAttached("new", "T")), flatSessionRefusal("flat-session-limit"));
  EXPECT_TRUE(tab.event(std::nullopt, kAttachedMethod, targetAttached("S17", "T")));
  EXPECT_EQ(tab.registry.snapshot(kFlatSessionTab)->children.size(), DebuggerFlatSessionRegistry::kMaximumChildrenPerTab);
}

TEST(FlatSessionRegistryEvents, ADetachRemovesTheChildWithAllItsDescendants) {
  PreparedFlatSessionTab tab;
  ASSERT_TRUE(tab.event(std::nullopt, kAttachedMethod, targetAttached("S1", "T1")));
  ASSERT_TRUE(tab.event("S1", kAttachedMethod, targetAttached("S2", "T2")));
  ASSERT_TRUE(tab.event("S2", kAttachedMethod, targetAttached("S3", "T3")));
  ASSERT_TRUE(tab.event(std::nullopt, kAttachedMethod, targetAttached("S4", "T4")));
  ASSERT_TRUE(tab.event("S4", kAttachedMethod, targetAttached("S0", "T0")));
  EXPECT_EQ(tab.event(std::nullopt, kDetachedMethod, targetDetached("S2")), flatSessionRefusal("flat-session-detach-parent-mismatch"));
  EXPECT_EQ(tab.sessions(), (std::vector<std::string>{"S0", "S1", "S2", "S3", "S4"}));
  EXPECT_TRUE(tab.event(std::nullopt, kDetachedMethod, targetDetached("unknown")));
  EXPECT_TRUE(tab.event(std::nullopt, kDetachedMethod, targetDetached("S1")));
  EXPECT_EQ(tab.sessions(), (std::vector<std::string>{"S0", "S4"}));
  EXPECT_TRUE(tab.event("S4", kDetachedMethod, targetDetached("S0")));
  EXPECT_EQ(tab.sessions(), (std::vector<std::string>{"S4"}));
}

TEST(FlatSessionRegistrySnapshots, ASnapshotIsSortedAndNamesWhyTheRootEnded) {
  PreparedFlatSessionTab tab;
  for (const auto* session : {"b", "c", "a"}) ASSERT_TRUE(tab.event(std::nullopt, kAttachedMethod, targetAttached(session, "T")));
  ASSERT_TRUE(tab.event("a", kAttachedMethod, targetAttached("aa", "U")));
  const auto snapshot = tab.registry.snapshot(kFlatSessionTab);
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(encodedData(toJSON(*snapshot)),
            R"({"attachmentId":"attachment-1","children":[{"sessionId":"a","targetId":"T"},{"parentSessionId":"a","sessionId":"aa","targetId":"U"},{"sessionId":"b","targetId":"T"},{"sessionId":"c","targetId":"T"}]})");
  EXPECT_EQ(tab.registry.snapshot(9), flatSessionRefusal("flat-session-root-not-prepared"));
  tab.registry.recordRootDetachment(kFlatSessionTab, "canceled_by_user");
  EXPECT_EQ(tab.registry.snapshot(kFlatSessionTab), flatSessionRefusal("flat-session-root-not-prepared:canceled_by_user"));
  EXPECT_EQ(tab.registry.authorizeSessionCommand(testJSON(R"({"tabId":7,"sessionId":"a"})")),
            flatSessionRefusal("flat-session-capability-unverified"));
  // A new root: a new attachment id, no children, not prepared until prepared again.
  tab.registry.recordRootAttachment(kFlatSessionTab);
  EXPECT_EQ(tab.registry.snapshot(kFlatSessionTab), flatSessionRefusal("flat-session-root-not-prepared"));
  ASSERT_TRUE(tab.registry.markTabPrepared(kFlatSessionTab));
  EXPECT_EQ(tab.registry.snapshot(kFlatSessionTab), (FlatSnapshot{"attachment-2", {}}));
}

TEST(FlatSessionRegistrySnapshots, TheDefaultAttachmentIdsAreFreshUUIDs) {
  DebuggerFlatSessionRegistry registry;
  registry.recordRootAttachment(1);
  ASSERT_TRUE(registry.markTabPrepared(1));
  const auto first = registry.snapshot(1)->attachmentID;
  registry.recordRootAttachment(1);
  ASSERT_TRUE(registry.markTabPrepared(1));
  const auto second = registry.snapshot(1)->attachmentID;
  EXPECT_TRUE(foundation::Uuid::parse(first).has_value()) << first;
  EXPECT_NE(first, second);
}

TEST(FlatSessionRegistryCommands, OnlyACurrentChildOfAPreparedTabMayBeNamed) {
  int attachments = 0;
  DebuggerFlatSessionRegistry registry([&] { return "attachment-" + std::to_string(++attachments); });
  const std::string longSession(1025, 's');
  const auto sessionInvalid =
      std::unexpected(Failure::zurireviResponseInvalid("debugger.sendCommand", "debugger-source-session-invalid"));
  const auto check = [&](std::string_view target) { return registry.authorizeSessionCommand(testJSON(target)); };
  const struct Case {
    std::string target;
    std::expected<void, Failure> beforePrepared;
    std::expected<void, Failure> afterPrepared;
  } cases[] = {
      {R"({"tabId":7})", {}, {}},
      {R"({"tabId":7,"frameId":"F"})", flatSessionRefusal("debugger-target-invalid"), flatSessionRefusal("debugger-target-invalid")},
      {R"({"tabId":7,"sessionId":"S1","x":1})", flatSessionRefusal("debugger-target-invalid"), flatSessionRefusal("debugger-target-invalid")},
      {R"({"sessionId":"S1"})", flatSessionRefusal("debugger-target-invalid"), flatSessionRefusal("debugger-target-invalid")},
      {R"({"tabId":0})", flatSessionRefusal("debugger-target-invalid"), flatSessionRefusal("debugger-target-invalid")},
      {R"({"tabId":7.0})", flatSessionRefusal("debugger-target-invalid"), flatSessionRefusal("debugger-target-invalid")},
      {R"([7])", flatSessionRefusal("debugger-target-invalid"), flatSessionRefusal("debugger-target-invalid")},
      {R"({"tabId":7,"sessionId":""})", sessionInvalid, sessionInvalid},
      {R"({"tabId":7,"sessionId":")" + longSession + R"("})", sessionInvalid, sessionInvalid},
      {R"({"tabId":7,"sessionId":"S1"})", flatSessionRefusal("flat-session-capability-unverified"), {}},
      {R"({"tabId":7,"sessionId":"S2"})", flatSessionRefusal("flat-session-capability-unverified"),
       flatSessionRefusal("flat-session-not-owned-or-stale")},
      {R"({"tabId":8,"sessionId":"S1"})", flatSessionRefusal("flat-session-capability-unverified"),
       flatSessionRefusal("flat-session-capability-unverified")},
  };
  registry.recordRootAttachment(kFlatSessionTab);
  for (const auto& c : cases) EXPECT_EQ(check(c.target), c.beforePrepared) << c.target;
  ASSERT_TRUE(registry.markTabPrepared(kFlatSessionTab));
  ASSERT_TRUE(registry.handleTargetEvent(kFlatSessionTab, std::nullopt, kAttachedMethod, targetAttached("S1", "T1")));
  for (const auto& c : cases) EXPECT_EQ(check(c.target), c.afterPrepared) << c.target;
  ASSERT_TRUE(registry.handleTargetEvent(kFlatSessionTab, std::nullopt, kDetachedMethod, targetDetached("S1")));
  EXPECT_EQ(check(R"({"tabId":7,"sessionId":"S1"})"), flatSessionRefusal("flat-session-not-owned-or-stale"));
}

}  // namespace
}  // namespace browser_provider
