// The clipboard bridge on the whole road: bridges installed through the provider's broker client on tabs
// of chromium with the stand-in extension, the broker in front of the native host answering the pages'
// navigator.clipboard calls from the client's virtual clipboard while a call holds a bridge open.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "browser_provider/persistent_observers/clipboard_bridge/clipboard_bridge_page_script.hpp"
#include "browser_provider/persistent_observers/clipboard_bridge/persistent_clipboard_bridge.hpp"
#include "browser_provider/tests/live_road/live_road_fixture.hpp"

namespace browser_provider {
namespace {

using namespace live_road;
using Bridge = CorvaneZurireviPersistentClipboardBridge;

// What a page's clipboard promise came to within 1.5 s: "resolved:<value>", "rejected:<message>" or
// "unanswered".
std::string settled(std::string_view promise) {
  return "Promise.race([(" + std::string(promise) +
         ").then((v) => 'resolved:' + v, (e) => 'rejected:' + e.message),"
         " new Promise((r) => setTimeout(() => r('unanswered'), 1500))])";
}

class LiveRoadClipboardBridge : public LiveRoadFixture {
 protected:
  void SetUp() override {
    LiveRoadFixture::SetUp();
    if (HasFatalFailure()) return;
    CorvaneZurireviBrowserDiscoveryRecord record;
    startBrokerWithItsConnection(client_, record);
    if (HasFatalFailure()) return;
    target_ = {record.browserInstanceID, record.connectionID};
    browser_ = std::make_shared<CorvaneZurireviBrowserConnection>(record, client_);
  }
  void TearDown() override {
    for (auto& bridge : bridges_) bridge->uninstall(false);
    bridges_.clear();
    browser_.reset();
    if (client_) client_->disconnect();
    LiveRoadFixture::TearDown();
  }

  std::shared_ptr<Bridge> install(std::int64_t tab) {
    auto bridge = Bridge::install({target_.browserInstanceID, target_.connectionID, tab}, browser_, client_,
                                  std::chrono::steady_clock::now() + kWaitLimit);
    if (!bridge) {
      ADD_FAILURE() << clipboardBridgeFailureText(bridge.error());
      return nullptr;
    }
    bridges_.push_back(*bridge);
    return *bridge;
  }

  // The value `expression` comes to in the tab's main frame, its promise awaited, or the failure's code.
  std::string pageValue(std::int64_t tab, std::string_view expression) {
    const auto outcome = client_->request(
        "connection.call", target_,
        {{"namespace", "debugger"},
         {"method", "sendCommand"},
         {"arguments",
          JsonArray{JsonObject{{"tabId", tab}}, "Runtime.evaluate",
                    JsonObject{{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}}}},
         {"resultContract", "required"},
         {"interruptMethods", JsonArray{}},
         {"preserveConnectionOnResponseSilence", false},
         {"timeoutMs", 10'000}});
    if (!outcome) return "failed:" + clipboardBridgeFailureText(outcome.error());
    const auto answer = answerOf(outcome);
    const auto* value = answer.result->find("result") ? answer.result->find("result")->find("value") : nullptr;
    const auto* text = value != nullptr ? value->ifString() : nullptr;
    return text != nullptr ? *text : "not text: " + foundation::writeJson(*answer.result).value_or("?");
  }

  std::int64_t framesTab() {
    const auto tab = brokerTabShowing(*client_, target_, pages_->url(stand_ins::kFixtureSiteA, "/pages/frames.html"));
    EXPECT_TRUE(tab);
    return tab.value_or(0);
  }

  // The frames page's tab and a bridge installed on it, the program's clipboard holding `text`.
  std::pair<std::int64_t, std::shared_ptr<Bridge>> bridgedFramesTab(const std::string& text) {
    const auto tab = framesTab();
    if (tab == 0) return {0, nullptr};
    writeProgramText(text);
    return {tab, install(tab)};
  }

  void writeProgramText(const std::string& text) {
    const auto written = browser_->writeClipboard(foundation::JsonArray{JsonObject{
        {"entries", JsonArray{JsonObject{{"mime_type", "text/plain"}, {"text", text}}}},
        {"presentation_style", "unspecified"}}});
    ASSERT_TRUE(written) << clipboardBridgeFailureText(written.error());
  }

  std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> client_;
  BrowserConnectionBrokerTarget target_;
  std::shared_ptr<CorvaneZurireviBrowserConnection> browser_;
  std::vector<std::shared_ptr<Bridge>> bridges_;
};

TEST_F(LiveRoadClipboardBridge, APageReachesTheVirtualClipboardOnlyWhileACallHoldsItsBridgeOpen) {
  const auto [tab, bridge] = bridgedFramesTab("from the program");
  ASSERT_TRUE(bridge);
  const auto readText = settled("navigator.clipboard.readText()");
  EXPECT_EQ(pageValue(tab, readText), "unanswered");

  ASSERT_TRUE(bridge->openForCall(browser_, std::chrono::steady_clock::now() + kWaitLimit));
  EXPECT_EQ(pageValue(tab, readText), "resolved:from the program");
  // The virtual clipboard's validation reaches the page as the write's rejection.
  EXPECT_EQ(pageValue(tab, settled("navigator.clipboard.write([{types: [], getType: async () => ''}])")),
            "rejected:workerProtocolViolation(\"clipboard entries required\")");
  EXPECT_EQ(pageValue(tab, settled("navigator.clipboard.writeText('from the page')")), "resolved:undefined");
  const auto items = bridge->readClipboard();
  ASSERT_TRUE(items) << clipboardBridgeFailureText(items.error());
  EXPECT_EQ(*items->ifArray()->at(0).find("entries")->ifArray()->at(0).findString("text"), "from the page");
  EXPECT_EQ(bridge->closeAfterCall(), std::nullopt);
  EXPECT_EQ(pageValue(tab, readText), "unanswered");

  // Uninstalled, the page has its own clipboard back (none on a page that is not a secure context).
  EXPECT_EQ(bridge->uninstall(false), std::nullopt);
  ASSERT_TRUE(browser_->acquireDebuggerLease(tab, std::chrono::steady_clock::now() + kWaitLimit));
  EXPECT_EQ(pageValue(tab, "typeof navigator.clipboard + ',' + typeof __dursaBarClipboardBridge"),
            "undefined,undefined");
  EXPECT_TRUE(browser_->releaseDebuggerLease(tab, std::chrono::steady_clock::now() + kWaitLimit));
}

TEST_F(LiveRoadClipboardBridge, AFramesContextNeverHoldsTheBindingAndAReplacedRespondBreaksOnlyItsOwnTab) {
  const auto tab = framesTab();
  ASSERT_NE(tab, 0);
  writeProgramText("shared");
  const auto otherURL = pages_->url(stand_ins::kFixtureSiteA, "/pages/index.html");
  ASSERT_TRUE(browser_->acquireDebuggerLease(tab, std::chrono::steady_clock::now() + kWaitLimit));
  EXPECT_EQ(pageValue(tab, "window.open('" + otherURL + "') ? 'opened' : 'blocked'"), "opened");
  ASSERT_TRUE(browser_->releaseDebuggerLease(tab, std::chrono::steady_clock::now() + kWaitLimit));
  const auto other = brokerTabShowing(*client_, target_, otherURL);
  ASSERT_TRUE(other);
  const auto bridge = install(tab);
  const auto otherBridge = install(*other);
  ASSERT_TRUE(bridge && otherBridge);
  ASSERT_TRUE(bridge->openForCall(browser_, std::chrono::steady_clock::now() + kWaitLimit));
  ASSERT_TRUE(otherBridge->openForCall(browser_, std::chrono::steady_clock::now() + kWaitLimit));

  // The same-site frame, loaded before the bridge and loaded again after it, has neither the binding nor
  // the bridge, while a call holds the bridge open.
  const std::string frameHolds =
      "(() => { const w = document.getElementById('same-site').contentWindow; return typeof w['" +
      bridge->bindingName() + "'] + ',' + typeof w.__dursaBarClipboardBridge; })()";
  EXPECT_EQ(pageValue(tab, frameHolds), "undefined,undefined");
  EXPECT_EQ(pageValue(tab, "new Promise((r) => { const f = document.getElementById('same-site');"
                           " f.onload = () => r('reloaded'); f.contentWindow.location.reload(); })"),
            "reloaded");
  EXPECT_EQ(pageValue(tab, frameHolds), "undefined,undefined");
  EXPECT_EQ(pageValue(tab, "typeof window['" + bridge->bindingName() + "']"), "function");

  // A page that takes the bridge's answers for itself loses its own binding; the other tab reads on.
  EXPECT_EQ(pageValue(tab, "__dursaBarClipboardBridge.respond = () => { throw new Error('mine'); }; 'replaced'"),
            "replaced");
  EXPECT_EQ(pageValue(tab, settled("navigator.clipboard.readText()")), "unanswered");
  EXPECT_EQ(pageValue(*other, settled("navigator.clipboard.readText()")), "resolved:shared");
  EXPECT_EQ(pageValue(tab, settled("navigator.clipboard.readText()")), "unanswered");
  EXPECT_EQ(pageValue(*other, settled("navigator.clipboard.writeText('still here')")), "resolved:undefined");
  EXPECT_EQ(pageValue(*other, settled("navigator.clipboard.readText()")), "resolved:still here");
}

// The id of the frame of the frames page whose URL starts with `url`, from the tab's frame tree.
std::optional<std::string> childFrameShowing(const Json& tree, std::string_view url) {
  const auto* frameTree = tree.find("frameTree");
  const auto* children = frameTree != nullptr ? frameTree->find("childFrames") : nullptr;
  if (children == nullptr || children->ifArray() == nullptr) return std::nullopt;
  for (const auto& child : *children->ifArray()) {
    const auto* frame = child.find("frame");
    const auto* frameURL = frame != nullptr ? frame->findString("url") : nullptr;
    if (frameURL != nullptr && frameURL->starts_with(url)) return *frame->findString("id");
  }
  return std::nullopt;
}

TEST_F(LiveRoadClipboardBridge, OtherWorldsOfTheTabThatHoldTheBindingHearNothingWhileThePageReads) {
  const auto [tab, bridge] = bridgedFramesTab("for the page alone");
  ASSERT_TRUE(bridge);
  const auto soon = [] { return std::chrono::steady_clock::now() + kWaitLimit; };
  const auto tree = bridge->sendCommand("Page.getFrameTree", JsonObject{}, soon());
  ASSERT_TRUE(tree) << clipboardBridgeFailureText(tree.error());
  const auto* mainFrame = tree->find("frameTree")->find("frame");
  const auto sameSiteFrame = childFrameShowing(*tree, pages_->url(stand_ins::kFixtureSiteA, "/pages/child.html"));
  ASSERT_TRUE(sameSiteFrame);
  // A world of the frame and one of the main frame, as another extension's scripts would have them: they
  // hold the binding, and take whatever answer is evaluated in them.
  const struct {
    std::string_view name;
    std::string frameID;
  } worlds[] = {{"frame-world", *sameSiteFrame}, {"main-frame-world", *mainFrame->findString("id")}};
  const auto inWorld = [&](std::int64_t context, const std::string& expression) -> std::string {
    const auto value = bridge->sendCommand(
        "Runtime.evaluate", JsonObject{{"expression", expression}, {"contextId", context}, {"returnByValue", true}},
        soon());
    if (!value) return "failed:" + clipboardBridgeFailureText(value.error());
    const auto* text = value->find("result")->findString("value");
    return text != nullptr ? *text : "not text";
  };
  std::vector<std::int64_t> contexts;
  for (const auto& world : worlds) {
    const auto created = bridge->sendCommand(
        "Page.createIsolatedWorld", JsonObject{{"frameId", world.frameID}, {"worldName", std::string(world.name)}},
        soon());
    ASSERT_TRUE(created) << world.name << ": " << clipboardBridgeFailureText(created.error());
    contexts.push_back(*created->find("executionContextId")->ifInteger());
  }

  ASSERT_TRUE(bridge->openForCall(browser_, soon()));
  const std::string intrude = "(() => { globalThis.__dursaBarClipboardBridge = { respond: (text) => {"
                              " globalThis.heard = text; } }; const binding = globalThis['" +
                              bridge->bindingName() +
                              "']; if (typeof binding !== 'function') return 'no binding';"
                              " binding(JSON.stringify({ id: 1, operation: 'read' })); return 'called'; })()";
  for (std::size_t i = 0; i < contexts.size(); ++i) {
    EXPECT_EQ(inWorld(contexts[i], intrude), "called") << worlds[i].name;
  }
  // The page's own read comes after theirs and is answered; by then theirs would have been too.
  EXPECT_EQ(pageValue(tab, settled("navigator.clipboard.readText()")), "resolved:for the page alone");
  for (std::size_t i = 0; i < contexts.size(); ++i) {
    EXPECT_EQ(inWorld(contexts[i], "typeof globalThis.heard"), "undefined") << worlds[i].name;
  }
  EXPECT_EQ(bridge->closeAfterCall(), std::nullopt);
}

TEST_F(LiveRoadClipboardBridge, ANewDocumentIsAnsweredOnlyThroughANewBridgeThatLearntItsContext) {
  auto [tab, bridge] = bridgedFramesTab("across documents");
  ASSERT_TRUE(bridge);
  const auto soon = [] { return std::chrono::steady_clock::now() + kWaitLimit; };
  const auto nextURL = pages_->url(stand_ins::kFixtureSiteA, "/pages/index.html");
  EXPECT_EQ(pageValue(tab, "location.href = '" + nextURL + "'; 'navigating'"), "navigating");
  ASSERT_TRUE(brokerTabShowing(*client_, target_, nextURL));
  const auto loaded = firstWithin(kWaitLimit, [&]() -> std::optional<bool> {
    if (pageValue(tab, "document.readyState") == "complete") return true;
    return std::nullopt;
  });
  ASSERT_TRUE(loaded);
  // The old bridge's script runs in the new document, but its open is refused: its context is gone.
  EXPECT_EQ(bridge->openForCall(browser_, soon()),
            std::unexpected(BrowserProgramFailure::zurireviResponseInvalid("browser.page.clipboard",
                                                                           "installed-bridge-unavailable")));
  EXPECT_EQ(bridge->uninstall(false), std::nullopt);
  const auto replacement = install(tab);
  ASSERT_TRUE(replacement);
  ASSERT_TRUE(replacement->openForCall(browser_, soon()));
  EXPECT_EQ(pageValue(tab, settled("navigator.clipboard.readText()")), "resolved:across documents");
  EXPECT_EQ(replacement->closeAfterCall(), std::nullopt);
}

// The page script run by hand with `binding` as its binding name, as the injected script runs.
std::string pageScriptNamed(std::string_view binding) {
  return std::string(clipboardBridgePageScript()) + "'" + std::string(binding) + "')";
}

TEST_F(LiveRoadClipboardBridge, ThePageScriptKeepsOneBridgePerNameAndPutsBackOnlyWhatItStillHolds) {
  const auto tab = framesTab();
  ASSERT_NE(tab, 0);
  ASSERT_TRUE(browser_->acquireDebuggerLease(tab, std::chrono::steady_clock::now() + kWaitLimit));
  // A page with a clipboard object of its own, and two bindings that only note what they are given.
  EXPECT_EQ(pageValue(tab, R"js((() => {
      window.sent = [];
      window.firstBinding = (text) => sent.push(JSON.parse(text));
      window.secondBinding = (text) => sent.push(JSON.parse(text));
      const own = { read() {}, readText() { return 'page'; }, write() {}, writeText() {} };
      window.pageOperations = { ...own };
      Object.defineProperty(navigator, 'clipboard', { value: own, configurable: true });
      return 'ready';
    })())js"),
            "ready");
  const auto script = pageScriptNamed("firstBinding");
  EXPECT_EQ(pageValue(tab, script + "; const kept = __dursaBarClipboardBridge; " + script +
                               "; String(kept === __dursaBarClipboardBridge)"),
            "true");
  EXPECT_EQ(pageValue(tab, R"js((async () => {
      const c = navigator.clipboard, bridge = __dursaBarClipboardBridge, seen = [];
      const html = c.readText();
      const htmlOnly = [{ entries: [{ mime_type: 'text/html', text: 'x' }] }];
      bridge.respond(JSON.stringify({ id: 1, ok: true, items: htmlOnly }));
      seen.push(JSON.stringify(await html));
      await c.write([]);
      const read = c.read();
      bridge.respond('not json');
      bridge.respond(JSON.stringify({ id: 2, ok: true, items: [{ entries: [{ mime_type: 'image/png', base64: 'AAE=' }],
                                                               presentation_style: 'inline' }] }));
      const [item] = await read;
      const png = await item.getType('image/png');
      seen.push(item.presentationStyle, new Uint8Array(await png.arrayBuffer()).join('.'));
      seen.push(await item.getType('text/plain').catch((e) => e.name));
      const refused = c.readText();
      bridge.respond(JSON.stringify({ id: 3, ok: false }));
      seen.push(await refused.catch((e) => e.message));
      seen.push(await c.readText.call({}).catch((e) => e.name + ': ' + e.message));
      seen.push(await c.writeText().catch((e) => e.message));
      seen.push(JSON.stringify(sent));
      return seen.join(' | ');
    })())js"),
            "\"\" | inline | 0.1 | NotFoundError | Clipboard request failed | TypeError: Illegal invocation | "
            "Failed to execute 'writeText' on 'Clipboard': 1 argument required | "
            "[{\"id\":1,\"operation\":\"read\"},{\"id\":2,\"operation\":\"read\"},"
            "{\"id\":3,\"operation\":\"read\"}]");
  // The page replaces one operation; a bridge of a new name removes the old one first, which rejects what
  // is pending and leaves the page's own operation where it is.
  EXPECT_EQ(pageValue(tab, "(async () => { const c = navigator.clipboard; const mine = () => 'mine'; c.readText = mine;"
                           " const pending = c.writeText('late'); " +
                               pageScriptNamed("secondBinding") +
                               "; const removed = await pending.catch((e) => e.message);"
                               " const replaced = c.readText !== mine && c.read !== pageOperations.read;"
                               " __dursaBarClipboardBridge.cleanup();"
                               " return [removed, replaced, c.readText === mine, c.read === pageOperations.read,"
                               " c.writeText === pageOperations.writeText, typeof __dursaBarClipboardBridge,"
                               " typeof window.secondBinding].join(' | '); })()"),
            "Corvane Talvo clipboard bridge was removed | true | true | true | true | undefined | undefined");
  EXPECT_TRUE(browser_->releaseDebuggerLease(tab, std::chrono::steady_clock::now() + kWaitLimit));
}

}  // namespace
}  // namespace browser_provider
