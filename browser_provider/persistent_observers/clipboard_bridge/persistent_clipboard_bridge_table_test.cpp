#include "browser_provider/persistent_observers/clipboard_bridge/persistent_clipboard_bridge_table.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "browser_provider/persistent_observers/clipboard_bridge/testing/scripted_bridged_page.hpp"

namespace browser_provider {
namespace {

using foundation::JsonObject;
using testing::kObservedTabID;
using testing::ScriptedObservedTab;
using Table = PersistentClipboardBridgeTable;

// The scripted tab under another connection id: a distinct table key on the same connection object.
BrowserPageTarget tableTarget(int connection = 1) {
  return {"instance-1", "connection-" + std::to_string(connection), kObservedTabID};
}

TEST(PersistentClipboardBridgeTable, AWorkingBridgeIsKeptAndAStaleOneReplaced) {
  const struct {
    std::string_view name;
    // Makes the first bridge stale, or not; the connection the second lookup is made on.
    std::function<std::shared_ptr<CorvaneZurireviBrowserConnection>(ScriptedObservedTab&, Table::Bridge&)> change;
    bool replaced;
    std::size_t pageCleanups;  // removals of the first bridge's binding
  } cases[] = {
      {"working", [](auto& tab, auto&) { return tab.connection(); }, false, 0},
      {"closed",
       [](auto& tab, auto& bridge) {
         (void)bridge.uninstall(false);
         return tab.connection();
       },
       true, 1},
      {"connection no longer live",
       [](auto& tab, auto&) {
         testing::answerAsABridgedPage(tab, false);
         return tab.connection();
       },
       true, 0},
      {"connection replaced",
       [](auto& tab, auto&) {
         return std::make_shared<CorvaneZurireviBrowserConnection>(tab.connection()->record(), tab.broker());
       },
       true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedObservedTab tab;
    testing::answerAsABridgedPage(tab);
    Table table(tab.broker());
    auto first = table.ensure(tableTarget(), tab.connection());
    ASSERT_TRUE(first.has_value()) << clipboardBridgeFailureText(first.error());
    const auto connection = c.change(tab, **first);
    auto second = table.ensure(tableTarget(), connection);
    ASSERT_TRUE(second.has_value()) << clipboardBridgeFailureText(second.error());
    EXPECT_EQ(*second != *first, c.replaced);
    EXPECT_EQ((*first)->closed(), c.replaced);
    EXPECT_EQ(tab.count("sendCommand Runtime.removeBinding"), c.pageCleanups);
    EXPECT_EQ(tab.count("sendCommand Runtime.addBinding"), c.replaced ? 2U : 1U);
    EXPECT_EQ(table.size(), 1U);
    EXPECT_EQ(table.find(tableTarget()), *second);
  }
}

TEST(PersistentClipboardBridgeTable, OnlyWorkingBridgesCountAgainstTheLimit) {
  ScriptedObservedTab tab;
  testing::answerAsABridgedPage(tab);
  Table table(tab.broker());
  for (int connection = 1; connection <= 64; ++connection) {
    ASSERT_TRUE(table.ensure(tableTarget(connection), tab.connection()).has_value()) << connection;
  }
  EXPECT_EQ(table.ensure(tableTarget(65), tab.connection()),
            std::unexpected(BrowserProgramFailure::workerProtocolViolation("clipboard bridge resource limit")));
  // The bridged tabs keep theirs.
  const auto kept = table.find(tableTarget(64));
  EXPECT_EQ(table.ensure(tableTarget(64), tab.connection()), kept);

  // A bridge closed behind the table's back makes room.
  (void)table.find(tableTarget(12))->uninstall(false);
  ASSERT_TRUE(table.ensure(tableTarget(65), tab.connection()).has_value());
  EXPECT_EQ(table.size(), 64U);
  EXPECT_EQ(table.find(tableTarget(12)), nullptr);
}

TEST(PersistentClipboardBridgeTable, AClosedTabsBridgeLeavesTheTableEvenWhenItsUninstallFails) {
  ScriptedObservedTab tab;
  testing::answerAsABridgedPage(tab);
  Table table(tab.broker());
  EXPECT_TRUE(table.close(tableTarget()).has_value());  // no bridge: nothing to do

  auto bridge = table.ensure(tableTarget(), tab.connection());
  ASSERT_TRUE(bridge.has_value());
  tab.fail("debugger.unsubscribe", BrowserProgramFailure::zurireviAPIError("API_ERROR", "unsubscribe refused"));
  const auto closed = table.close(tableTarget());
  ASSERT_FALSE(closed.has_value());
  EXPECT_EQ(closed.error().code(), "browserProgram.zurireviResponseInvalid");
  EXPECT_TRUE(closed.error().payloadAs<MethodEvidencePayload>().evidence.starts_with("cleanup-failed: "))
      << closed.error().payloadAs<MethodEvidencePayload>().evidence;
  EXPECT_EQ(table.size(), 0U);
  // The tab is gone: no command was sent to its page.
  EXPECT_EQ(tab.count("sendCommand Runtime.removeBinding"), 0U);

  // Another holder in this process said the tab is gone first: the broker dropped this client's lease too.
  ASSERT_TRUE(table.ensure(tableTarget(), tab.connection()).has_value());
  tab.fail("debugger.unsubscribe", BrowserProgramFailure::zurireviAPIError("API_ERROR", "unsubscribe refused"), 99);
  tab.fail("debugger.lease.discardGoneTab", BrowserProgramFailure::zurireviResponseInvalid(
                                                "debugger.lease.discardGoneTab", "broker-client-lease-not-active"));
  EXPECT_TRUE(table.close(tableTarget()).has_value());
}

TEST(PersistentClipboardBridgeTable, BridgesOfConnectionsNoLongerListedLeaveWithoutPageCommands) {
  ScriptedObservedTab tab;
  testing::answerAsABridgedPage(tab);
  Table table(tab.broker());
  ASSERT_TRUE(table.ensure(tableTarget(1), tab.connection()).has_value());
  ASSERT_TRUE(table.ensure(tableTarget(2), tab.connection()).has_value());
  const auto leaving = table.find(tableTarget(2));
  table.keepListedConnections({{"instance-1", "connection-1"}, {"instance-2", "connection-2"}});
  EXPECT_EQ(table.size(), 1U);
  EXPECT_NE(table.find(tableTarget(1)), nullptr);
  EXPECT_TRUE(leaving->closed());
  EXPECT_EQ(tab.count("sendCommand Runtime.removeBinding"), 0U);
}

}  // namespace
}  // namespace browser_provider
