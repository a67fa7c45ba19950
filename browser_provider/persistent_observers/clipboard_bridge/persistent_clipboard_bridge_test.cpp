#include "browser_provider/persistent_observers/clipboard_bridge/persistent_clipboard_bridge.hpp"

#include <gtest/gtest.h>

#include "browser_provider/persistent_observers/clipboard_bridge/clipboard_bridge_page_script.hpp"
#include "browser_provider/persistent_observers/clipboard_bridge/testing/clipboard_probe_call.hpp"
#include "browser_provider/persistent_observers/tab_observation/testing/scripted_observed_tab.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using testing::kObservedTabID;
using testing::ScriptedObservedTab;
using Failure = BrowserProgramFailure;
using BridgeUnderTest = CorvaneZurireviPersistentClipboardBridge;
using BridgeRequests = std::vector<std::string>;

const BrowserPageTarget kBridgeTarget{"instance-1", "connection-1", kObservedTabID};

Failure bridgeFailure(std::string evidence) {
  return Failure::zurireviResponseInvalid("browser.page.clipboard", std::move(evidence));
}

// The main frame's page context; the page's probe call comes from there.
constexpr std::int64_t kMainContext = 3;

// A tab whose page takes the script and confirms it, on a live connection. Its confirmation's probe call
// is queued behind an earlier call of the page's own from a frame, and the probe's copy from a child session.
void answerAsAWillingPage(ScriptedObservedTab& tab, bool probes = true) {
  tab.with([probes](auto& state) {
    state.commandResults["Page.addScriptToEvaluateOnNewDocument"] = JsonObject{{"identifier", "script-7"}};
    state.commandResults["Runtime.evaluate"] = JsonObject{{"result", JsonObject{{"type", "boolean"}, {"value", true}}}};
    state.operationResults["connection.status"] = JsonObject{{"isLive", true}};
    state.onCommand = [probes](auto& changed, const std::string& method, const JsonObject& parameters) {
      const auto call =
          method == "Runtime.evaluate" && probes ? testing::clipboardProbeCallOf(parameters) : std::nullopt;
      if (!call) return;
      changed.events.push_back(ScriptedObservedTab::event(
          "Runtime.bindingCalled",
          testing::clipboardBindingCalled(call->bindingName, 5, R"({"id":1,"operation":"read"})")));
      changed.events.push_back(testing::clipboardProbeEvent(*call, 6, true));
      changed.events.push_back(testing::clipboardProbeEvent(*call, kMainContext));
    };
  });
}

std::expected<std::shared_ptr<BridgeUnderTest>, Failure> installOn(
    ScriptedObservedTab& tab, std::chrono::milliseconds within = std::chrono::seconds(10)) {
  return BridgeUnderTest::install(kBridgeTarget, tab.connection(), tab.broker(),
                                  BrowserConnectionClock::now() + within);
}

const BridgeRequests kBridgeInstallRequests{"tabs.get",
                             "debugger.lease.acquire",
                             "debugger.subscribe",
                             "sendCommand Runtime.enable",
                             "sendCommand Page.enable",
                             "sendCommand Runtime.addBinding",
                             "sendCommand Page.addScriptToEvaluateOnNewDocument",
                             "sendCommand Page.getFrameTree",
                             "sendCommand Runtime.evaluate",
                             "debugger.event.dequeue",
                             "debugger.event.dequeue",
                             "debugger.event.dequeue"};

BridgeRequests bridgeRequestsAfter(const BridgeRequests& all, std::size_t count) {
  return BridgeRequests(all.begin() + static_cast<long>(count), all.end());
}

TEST(PersistentClipboardBridge, InstallsInOrderAndUninstallUndoesExactlyThat) {
  ScriptedObservedTab tab;
  answerAsAWillingPage(tab);
  auto bridge = installOn(tab);
  ASSERT_TRUE(bridge.has_value()) << clipboardBridgeFailureText(bridge.error());
  EXPECT_EQ(tab.requestNames(), kBridgeInstallRequests);
  const auto& name = (*bridge)->bindingName();
  ASSERT_EQ(name.size(), 52U);
  EXPECT_TRUE(name.starts_with("__dursaBarClipboard_"));
  EXPECT_EQ(name.find_first_not_of("0123456789ABCDEF", 20), std::string::npos) << name;
  EXPECT_NE(newClipboardBindingName(), newClipboardBindingName());

  EXPECT_EQ(*tab.argumentsOf("debugger.subscribe").at(0).find("eventMethods"),
            Json(JsonArray{"Runtime.bindingCalled"}));
  EXPECT_EQ(tab.argumentsOf("sendCommand Runtime.addBinding").at(0), Json(JsonObject{{"name", name}}));
  const auto script = tab.argumentsOf("sendCommand Page.addScriptToEvaluateOnNewDocument").at(0);
  EXPECT_EQ(*script.findString("source"), std::string(clipboardBridgePageScript()) + "\"" + name + "\")");
  EXPECT_EQ(*script.find("runImmediately"), Json(true));
  const auto confirmation = tab.argumentsOf("sendCommand Runtime.evaluate").at(0);
  const auto probe = testing::clipboardProbeCallOf(*confirmation.ifObject());
  ASSERT_TRUE(probe.has_value());
  EXPECT_EQ(probe->bindingName, name);
  EXPECT_EQ(*confirmation.findString("expression"), clipboardBridgeConfirmation(name, probe->probe));
  EXPECT_EQ(probe->probe.size(), 36U);
  EXPECT_EQ(confirmation.find("contextId"), nullptr);
  // Installed, the page is not answered yet: nothing is registered with the broker.
  EXPECT_EQ(tab.count("clipboard.register"), 0U);

  EXPECT_EQ((*bridge)->uninstall(false), std::nullopt);
  EXPECT_EQ(bridgeRequestsAfter(tab.requestNames(), kBridgeInstallRequests.size()),
            (BridgeRequests{"sendCommand Runtime.evaluate", "sendCommand Page.removeScriptToEvaluateOnNewDocument",
                   "sendCommand Runtime.removeBinding", "debugger.unsubscribe", "debugger.lease.release"}));
  EXPECT_EQ(*tab.argumentsOf("sendCommand Runtime.evaluate").at(1).findString("expression"),
            "globalThis.__dursaBarClipboardBridge?.bindingName === \"" + name +
                "\" && globalThis.__dursaBarClipboardBridge.cleanup()");
  EXPECT_EQ(tab.argumentsOf("sendCommand Page.removeScriptToEvaluateOnNewDocument").at(0),
            Json(JsonObject{{"identifier", "script-7"}}));
  EXPECT_EQ(tab.argumentsOf("sendCommand Runtime.removeBinding").at(0), Json(JsonObject{{"name", name}}));
  EXPECT_TRUE((*bridge)->closed());
}

TEST(PersistentClipboardBridge, AGoneTabsUninstallSendsNoCommandAndDropsTheLease) {
  ScriptedObservedTab tab;
  answerAsAWillingPage(tab);
  auto bridge = installOn(tab);
  ASSERT_TRUE(bridge.has_value());
  tab.fail("debugger.unsubscribe", Failure::zurireviAPIError("API_ERROR", "gone"));
  const auto first = (*bridge)->uninstall(true);
  EXPECT_EQ(bridgeRequestsAfter(tab.requestNames(), kBridgeInstallRequests.size()),
            (BridgeRequests{"debugger.unsubscribe", "debugger.lease.discardGoneTab"}));
  EXPECT_EQ(first, "zurireviAPIError({\"code\":\"API_ERROR\",\"message\":\"gone\"})");
  // Once closed, an uninstall sends nothing and gives the first one's result.
  const auto seen = tab.requestNames().size();
  EXPECT_EQ((*bridge)->uninstall(false), first);
  EXPECT_EQ((*bridge)->closeFailure(), first);
  EXPECT_EQ(tab.requestNames().size(), seen);
}

TEST(PersistentClipboardBridge, AFailedInstallationUndoesWhatItTookAndSaysSo) {
  const auto apiError = Failure::zurireviAPIError("API_ERROR", "refused");
  const std::string apiErrorText = "zurireviAPIError({\"code\":\"API_ERROR\",\"message\":\"refused\"})";
  struct Case {
    std::string name;
    std::function<void(ScriptedObservedTab&)> arrange;
    std::string failureText;
    std::string cleanup;
    // How many installation requests were sent, then what undid them.
    std::size_t steps;
    BridgeRequests undo;
  };
  const BridgeRequests pageUndo{"sendCommand Runtime.evaluate", "sendCommand Runtime.removeBinding",
                                "debugger.unsubscribe", "debugger.lease.release"};
  const std::vector<Case> cases{
      {"another tab answers",
       [](auto& tab) { tab.with([](auto& state) { state.tab = JsonObject{{"id", 7}}; }); },
       "zurireviResponseInvalid(method: \"browser.page.clipboard\", evidence: \"tab-identity-invalid\")", "complete",
       1, {}},
      {"lease refused", [&](auto& tab) { tab.fail("debugger.lease.acquire", apiError); }, apiErrorText, "complete", 2,
       {}},
      {"binding refused by the page",
       [](auto& tab) {
         tab.with([](auto& state) {
           state.commandResults["Runtime.addBinding"] = JsonObject{{"exceptionDetails", 1}};
         });
       },
       "zurireviResponseInvalid(method: \"browser.page.clipboard\", evidence: \"Runtime.addBinding-response-invalid\")",
       "complete", 6, BridgeRequests{"debugger.unsubscribe", "debugger.lease.release"}},
      {"no script identifier",
       [](auto& tab) {
         tab.with([](auto& state) { state.commandResults.erase("Page.addScriptToEvaluateOnNewDocument"); });
       },
       "zurireviResponseInvalid(method: \"browser.page.clipboard\", evidence: \"script-identifier-missing\")",
       "complete", 7, pageUndo},
      {"no script identifier, and the unsubscribe fails",
       [&](auto& tab) {
         tab.with([](auto& state) { state.commandResults.erase("Page.addScriptToEvaluateOnNewDocument"); });
         tab.fail("debugger.unsubscribe", apiError);
       },
       "zurireviResponseInvalid(method: \"browser.page.clipboard\", evidence: \"script-identifier-missing\")",
       apiErrorText, 7, pageUndo},
      {"the page does not confirm",
       [](auto& tab) {
         tab.with([](auto& state) {
           state.commandResults["Runtime.evaluate"] = JsonObject{{"result", JsonObject{{"value", false}}}};
         });
       },
       "zurireviResponseInvalid(method: \"browser.page.clipboard\", evidence: \"installation-not-confirmed\")",
       "complete", 9,
       BridgeRequests{"sendCommand Runtime.evaluate", "sendCommand Page.removeScriptToEvaluateOnNewDocument",
             "sendCommand Runtime.removeBinding", "debugger.unsubscribe", "debugger.lease.release"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedObservedTab tab;
    answerAsAWillingPage(tab);
    c.arrange(tab);
    const auto installed = installOn(tab);
    ASSERT_FALSE(installed.has_value());
    EXPECT_EQ(installed.error(), bridgeFailure("installation-failed; " + c.failureText + "; cleanup=" + c.cleanup));
    BridgeRequests expected(kBridgeInstallRequests.begin(),
                            kBridgeInstallRequests.begin() + static_cast<long>(c.steps));
    expected.insert(expected.end(), c.undo.begin(), c.undo.end());
    EXPECT_EQ(tab.requestNames(), expected);
    EXPECT_EQ(tab.count("clipboard.register") + tab.count("clipboard.unregister"), 0U);
  }
}

TEST(PersistentClipboardBridge, AnInstallationWithoutTheMainFramesProbeCallFails) {
  ScriptedObservedTab tab;
  answerAsAWillingPage(tab, false);
  const auto installed = installOn(tab, std::chrono::milliseconds(300));
  ASSERT_FALSE(installed.has_value());
  EXPECT_EQ(installed.error(),
            bridgeFailure("installation-failed; zurireviResponseInvalid(method: \"browser.page.clipboard\", "
                          "evidence: \"main-frame-context-missing\"); cleanup=complete"));
  EXPECT_EQ(tab.count("clipboard.register"), 0U);
  EXPECT_EQ(tab.count("sendCommand Runtime.removeBinding"), 1U);
}

TEST(PersistentClipboardBridge, ThePageIsAnsweredOnlyWhileACallHasTheBridgeOpen) {
  ScriptedObservedTab tab;
  answerAsAWillingPage(tab);
  auto installed = installOn(tab);
  ASSERT_TRUE(installed.has_value());
  auto& bridge = **installed;
  const auto deadline = BrowserConnectionClock::now() + std::chrono::seconds(10);
  ASSERT_TRUE(bridge.openForCall(tab.connection(), deadline));
  ASSERT_TRUE(bridge.openForCall(tab.connection(), deadline));
  EXPECT_EQ(tab.count("clipboard.register"), 1U);
  EXPECT_EQ(tab.argumentsOf("clipboard.register").at(0),
            Json(JsonObject{{"bindingName", bridge.bindingName()},
                            {"executionContextId", kMainContext},
                            {"tabId", kObservedTabID}}));
  EXPECT_EQ(bridge.closeAfterCall(), std::nullopt);
  EXPECT_EQ(bridge.closeAfterCall(), std::nullopt);
  EXPECT_EQ(tab.count("clipboard.unregister"), 1U);

  // An answer still on its way keeps the registration until a later close succeeds.
  ASSERT_TRUE(bridge.openForCall(tab.connection(), deadline));
  const auto pending = Failure::zurireviResponseInvalid("clipboard.unregister", "pending");
  tab.fail("clipboard.unregister", pending);
  EXPECT_EQ(bridge.closeAfterCall(), pending);
  EXPECT_TRUE(bridge.isOpenForCall());
  // Uninstalling an open bridge takes the registration away between the page side and the lease.
  tab.with([](auto& state) { state.failures.clear(); });
  const auto seen = tab.requestNames().size();
  EXPECT_EQ(bridge.uninstall(false), std::nullopt);
  EXPECT_EQ(bridgeRequestsAfter(tab.requestNames(), seen).at(3), "clipboard.unregister");
}

TEST(PersistentClipboardBridge, AnOpenIsRefusedWhereTheBridgeNoLongerHolds) {
  const auto unavailable = bridgeFailure("installed-bridge-unavailable");
  struct Case {
    std::string name;
    std::function<void(ScriptedObservedTab&, BridgeUnderTest&)> arrange;
    bool onAnotherConnection = false;
  };
  const std::vector<Case> cases{
      {"the main frame shows another document",
       [](auto& tab, auto&) { tab.with([](auto& state) { state.loaderID = "L2"; }); }},
      {"the connection is not live",
       [](auto& tab, auto&) {
         tab.with([](auto& state) { state.operationResults["connection.status"] = JsonObject{{"isLive", false}}; });
       }},
      {"the bridge was uninstalled", [](auto&, auto& bridge) { bridge.uninstall(false); }},
      {"the connection was replaced", [](auto&, auto&) {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedObservedTab tab;
    answerAsAWillingPage(tab);
    auto installed = installOn(tab);
    ASSERT_TRUE(installed.has_value());
    c.arrange(tab, **installed);
    const auto current =
        c.onAnotherConnection
            ? std::make_shared<CorvaneZurireviBrowserConnection>(tab.connection()->record(), tab.broker())
            : tab.connection();
    EXPECT_EQ((*installed)->openForCall(current, BrowserConnectionClock::now() + std::chrono::seconds(10)),
              std::unexpected(unavailable));
    EXPECT_EQ(tab.count("clipboard.register"), 0U);
  }
}

TEST(PersistentClipboardBridge, ReadsTheVirtualClipboardOnlyWhileUsable) {
  ScriptedObservedTab tab;
  answerAsAWillingPage(tab);
  const Json items = JsonArray{JsonObject{
      {"entries", JsonArray{JsonObject{{"mime_type", "text/plain"}, {"text", "kept"}}}},
      {"presentation_style", "unspecified"}}};
  tab.with([&](auto& state) { state.operationResults["clipboard.read"] = items; });
  auto bridge = installOn(tab);
  ASSERT_TRUE(bridge.has_value());
  EXPECT_EQ((*bridge)->readClipboard(), BrowserProgramJSONValue(items));

  tab.with([](auto& state) { state.operationResults["connection.status"] = JsonObject{{"isLive", false}}; });
  EXPECT_EQ((*bridge)->readClipboard(), std::unexpected(bridgeFailure("bridge-unavailable")));
  tab.with([](auto& state) { state.operationResults.erase("connection.status"); });
  EXPECT_EQ((*bridge)->readClipboard(), std::unexpected(bridgeFailure("bridge-unavailable")));
  tab.with([](auto& state) { state.operationResults["connection.status"] = JsonObject{{"isLive", true}}; });
  (*bridge)->uninstall(false);
  EXPECT_EQ((*bridge)->readClipboard(), std::unexpected(bridgeFailure("bridge-unavailable")));
  EXPECT_EQ(tab.count("clipboard.read"), 1U);

  // A command whose result is not an object fails under the command's name.
  tab.with([](auto& state) { state.commandResults["Runtime.enable"] = JsonArray{}; });
  const auto soon = BrowserConnectionClock::now() + std::chrono::seconds(5);
  EXPECT_EQ((*bridge)->sendCommand("Runtime.enable", JsonObject{}, soon),
            std::unexpected(bridgeFailure("Runtime.enable-response-invalid")));
}

}  // namespace
}  // namespace browser_provider
