// The tab's proof before its bridge: a "tabs.get" answer that is not the tab named creates no bridge.
#include "browser_provider/page_actions/clipboard/tab_clipboard_bridge.hpp"

#include <gtest/gtest.h>

#include "browser_provider/persistent_observers/clipboard_bridge/testing/scripted_bridged_page.hpp"
#include "browser_provider/service/testing/single_connection.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonObject;
using testing::kObservedTabID;
using testing::ScriptedObservedTab;

TEST(TabClipboardBridge, OnlyTheTabNamedGetsABridge) {
  const struct {
    std::string_view name;
    Json tabAnswer;
    bool bridged;
  } cases[] = {
      {"the tab", JsonObject{{"id", kObservedTabID}, {"windowId", 1}}, true},
      {"the tab as an unsigned id", JsonObject{{"id", static_cast<std::uint64_t>(kObservedTabID)}}, true},
      {"another tab", JsonObject{{"id", kObservedTabID + 1}}, false},
      {"the id as text", JsonObject{{"id", std::to_string(kObservedTabID)}}, false},
      {"no id", JsonObject{{"windowId", 1}}, false},
      {"not an object", Json(kObservedTabID), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedObservedTab tab;
    testing::answerAsABridgedPage(tab);
    tab.with([&](auto& state) { state.tab = c.tabAnswer; });
    testing::SingleConnection connections(tab.connection(), tab.broker());
    PersistentClipboardBridgeTable bridges(tab.broker());
    const BrowserPageTarget target{"instance-1", "connection-1", kObservedTabID};
    const auto bridge = ensureClipboardBridge(bridges, target, connections);
    EXPECT_EQ(bridge.has_value(), c.bridged);
    if (!c.bridged) {
      EXPECT_EQ(bridge, std::unexpected(BrowserProgramFailure::zurireviResponseInvalid(
                            "tabs.get", "clipboard-tab-identity-invalid")));
    }
    EXPECT_EQ(bridges.size(), c.bridged ? 1U : 0U);
    EXPECT_EQ(tab.count("sendCommand Runtime.addBinding"), c.bridged ? 1U : 0U);
  }
}

}  // namespace
}  // namespace browser_provider
