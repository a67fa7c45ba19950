// The tab's proof before its bridge: a "tabs.get" answer that is not the tab named creates no bridge.
#include "browser_provider/page_actions/clipboard/tab_clipboard_bridge.hpp"

#include <gtest/gtest.h>

#include "browser_provider/persistent_observers/clipboard_bridge/testing/clipboard_probe_call.hpp"
#include "browser_provider/persistent_observers/tab_observation/testing/scripted_observed_tab.hpp"
#include "browser_provider/service/testing/single_connection.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonObject;
using testing::kObservedTabID;
using testing::ScriptedObservedTab;

void answerAsAPageWithItsBridge(ScriptedObservedTab& tab, Json tabAnswer) {
  tab.with([&](auto& state) {
    state.tab = std::move(tabAnswer);
    state.commandResults["Page.addScriptToEvaluateOnNewDocument"] = JsonObject{{"identifier", "script-7"}};
    state.commandResults["Runtime.evaluate"] = JsonObject{{"result", JsonObject{{"type", "boolean"}, {"value", true}}}};
    state.operationResults["connection.status"] = JsonObject{{"isLive", true}};
    state.onCommand = [](auto& changed, const std::string& method, const JsonObject& parameters) {
      const auto call = method == "Runtime.evaluate" ? testing::clipboardProbeCallOf(parameters) : std::nullopt;
      if (call) changed.events.push_back(testing::clipboardProbeEvent(*call, 1));
    };
  });
}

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
    answerAsAPageWithItsBridge(tab, c.tabAnswer);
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
