// The conversation web item joined to the bridge, end to end: our page in a real WebKitGTK web view under a
// virtual display, the real bus over the stand-in runtime, the bridge's tasks on the GLib main loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/agent_runtime/bus/testing/cue_scenario.hpp"
#include "app/agent_runtime/bus/testing/running_bus_fixture.hpp"
#include "app/conversation/page_bridge/item_bridge/conversation_web_item_bridge.hpp"
#include "app/conversation/page_bridge/web_view/conversation_page_call.hpp"
#include "app/conversation/page_bridge/web_view/conversation_web_item.hpp"
#include "app/conversation/page_bridge/web_view/testing/web_view_test_support.hpp"
#include "foundation/json/json_text.hpp"
#include "platform/in_memory_user_defaults.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

class NoBrowser final : public ConversationExternalURLOpening {
 public:
  std::expected<void, ConversationExternalURLOpenFailure> open(const std::string&) override { return {}; }
};

std::string notifyAction(const std::string& method, const std::string& params) {
  return R"({"op": "notify", "method": ")" + method + R"(", "params": )" + params + "}";
}

// A streamed reply of the stand-in runtime on thread-1, set off by "config/read".
std::string streamedReplyScenario() {
  std::vector<std::string> actions{
      notifyAction("turn/started", R"({"threadId": "thread-1", "turn": {"id": "turn-1", "status": "inProgress"}})")};
  for (const char* delta : {"Hello", " from the", " stand-in", " runtime."}) {
    actions.push_back(notifyAction("item/agentMessage/delta", std::string(R"({"threadId": "thread-1", "turnId": "turn-1", "delta": ")") +
                                                                  delta + R"("})"));
  }
  actions.push_back(notifyAction("turn/completed", R"({"threadId": "thread-1", "turn": {"id": "turn-1", "status": "completed"}})"));
  return testing::cueScenario({{"config/read", actions}});
}

VadedJSONValue emptyList() { return VadedJSONObject{{"data", VadedJSONArray{}}}; }

boost::asio::awaitable<void> answerWithEmptyList(std::weak_ptr<ConversationWebItemBridge> weak,
                                                 ConversationBridgeCommand command) {
  auto bridge = weak.lock();
  if (!bridge) co_return;
  co_await bridge->deliverCommandResult(emptyList(), command.requestID, command.generation);
}

// One agent message of about a mebibyte, with multi-byte characters so that frames split characters.
std::string mebibyteOfText() {
  std::string text;
  while (text.size() < (1U << 20)) text += "Grüße aus der Ferne ✓ ";
  return text;
}

std::size_t codePointCount(const std::string& text) {
  std::size_t count = 0;
  for (const unsigned char byte : text) count += (byte & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

class ConversationWebItemBridgeTest : public testing::RunningBusFixture {
 protected:
  ConversationWebItemBridgeTest() { testing::startGtkOnce(); }

  ~ConversationWebItemBridgeTest() override {
    if (view_ != nullptr) {
      item_->dismantleWebView(view_);
      window_.reset();
      g_object_unref(view_);
    }
    testing::runMainLoopFor(100ms);
  }

  // The item for `thread` over `runtime`, joined to the bridge, showing a new document.
  void showItem(std::optional<std::string> thread, AgentRuntimeService runtime,
                const std::function<void(ConversationWebItemBridge&)>& install = {}) {
    item_ = ConversationWebItem::make({CT_CONVERSATION_PAGE_RESOURCES, std::move(thread), std::nullopt,
                                       [] { return WayfernLanguage::english; }, std::make_shared<NoBrowser>(), nullptr});
    bridge_ = ConversationWebItemBridge::attach({item_, std::move(runtime), &systemClock_, &encoding_, &defaults_, {}});
    if (install) install(*bridge_);
    view_ = item_->makeWebView();
    window_ = std::make_unique<testing::TestWindow>(view_);
  }

  // An executor that records each command and answers it with an empty list.
  void answerWithEmptyLists(ConversationWebItemBridge& bridge) {
    bridge.setCommandExecutor([this, weak = std::weak_ptr(bridge_)](ConversationBridgeCommand command) {
      commands_.push_back(std::string(rawValue(command.kind)));
      return answerWithEmptyList(weak, std::move(command));
    });
  }

  bool waitForConnectedPage() {
    return testing::runMainLoopUntil(
        [&] { return !item_->isDocumentLoading() && bridge_->deliveryChannel() != nullptr; }, 60s);
  }

  ConversationPageCallOutcome call(const std::string& body) {
    std::optional<ConversationPageCallOutcome> outcome;
    callConversationPageFunction(view_, body, {}, [&](ConversationPageCallOutcome result) { outcome = result; });
    EXPECT_TRUE(testing::runMainLoopUntil([&] { return outcome.has_value(); }, 30s));
    return outcome.value_or(ConversationPageCallOutcome{});
  }

  // The text of the first element matching `selector`, once it holds `expected` (or when the wait ran out).
  std::string waitForText(const std::string& selector, const std::string& expected) {
    std::string found;
    const std::string body = "const element = document.querySelector(" + foundation::writeJson(selector).value() +
                             "); return element ? element.textContent.trim() : '';";
    testing::runMainLoopUntil([&] {
      found = call(body).text.value_or("");
      if (found.find(expected) != std::string::npos) return true;
      testing::runMainLoopFor(20ms);
      return false;
    }, 60s);
    return found;
  }

  // Sends the stand-in its cue over a channel of the runtime's own.
  void cueStandIn() {
    const auto cue = openChannel(AgentRuntimeDeliveryScope::runtime());
    ASSERT_TRUE(await(bus_->executeCommand(AgentRuntimeMethod::configRead, VadedJSONObject{}, cue->id(), std::nullopt,
                                           deadlineIn(30s), std::nullopt)));
  }

  // The page's own command through its host, answered by the native side: "answered" or the failure's code.
  std::string sendFromPage(const std::string& kind) {
    return call("try { await window.WayfernConversationModules.host.send('" + kind +
                "', {}, {deadlineMilliseconds: 20000}); return 'answered'; }"
                " catch (failure) { return String(failure.code ?? failure.message); }")
        .text.value_or("");
  }

  const ThreadID thread_ = ThreadID::initValidatingAppServerValue("thread-1").value();
  foundation::BlockingExecutor encoding_;
  platform::InMemoryUserDefaults defaults_;
  std::shared_ptr<ConversationWebItem> item_;
  std::shared_ptr<ConversationWebItemBridge> bridge_;
  WebKitWebView* view_ = nullptr;
  std::unique_ptr<testing::TestWindow> window_;
  std::vector<std::string> commands_;
};

TEST_F(ConversationWebItemBridgeTest, ThePageGetsReadyAndShowsTheThreadStreamedByTheRuntime) {
  compose(streamedReplyScenario());
  start();
  showItem("thread-1", AgentRuntimeService{bus_}, [this](ConversationWebItemBridge& bridge) { answerWithEmptyLists(bridge); });
  ASSERT_TRUE(waitForConnectedPage());
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(view_)));
  // "nativeReady" for a thread makes the page ask for the models and the thread's turns.
  ASSERT_TRUE(testing::runMainLoopUntil([&] {
    return std::ranges::count(commands_, "modelList") == 1 && std::ranges::count(commands_, "threadTurnsList") == 1;
  }, 30s));

  cueStandIn();
  EXPECT_EQ(waitForText(".entry-agent .markdown", "runtime."), "Hello from the stand-in runtime.");
  EXPECT_FALSE(item_->lastFailure().has_value());
  EXPECT_FALSE(item_->deliveryNeedsRetry());
}

}  // namespace
}  // namespace wayfern

namespace wayfern {
namespace {

TEST_F(ConversationWebItemBridgeTest, AMebibyteFromTheRuntimeReachesThePageWhole) {
  const std::string text = mebibyteOfText();
  const std::string params = foundation::writeJson(foundation::JsonObject{
      {"threadId", "thread-1"},
      {"turnId", "turn-1"},
      {"item", foundation::JsonObject{{"id", "big"}, {"type", "agentMessage"}, {"text", text}}}}).value();
  // Far above the 196,608 bytes beyond which a delivery travels in frames.
  ASSERT_GT(params.size(), 5U * 196'608U);
  compose(testing::cueScenario({{"config/read", {notifyAction("item/completed", params)}}}));
  start();
  showItem("thread-1", AgentRuntimeService{bus_}, [this](ConversationWebItemBridge& bridge) { answerWithEmptyLists(bridge); });
  ASSERT_TRUE(waitForConnectedPage());

  cueStandIn();
  const std::string selector = "[data-key='item:big'] .markdown";
  EXPECT_FALSE(waitForText(selector, "✓").empty());
  // The trailing space is trimmed away.
  EXPECT_EQ(call("return String(document.querySelector(\"" + selector + "\").textContent.trim().length);").text,
            std::to_string(codePointCount(text) - 1));
  EXPECT_FALSE(item_->lastFailure().has_value());
}

TEST_F(ConversationWebItemBridgeTest, WithoutACommandExecutorTheRuntimeCommandsAreRefusedAsUnavailable) {
  compose();
  start();
  showItem("thread-1", AgentRuntimeService{bus_});
  ASSERT_TRUE(waitForConnectedPage());
  EXPECT_EQ(sendFromPage("threadItemsList"), "runtimeUnavailable");
  // The page is still served: a refused command leaves the channel open.
  EXPECT_NE(bridge_->deliveryChannel(), nullptr);
}

TEST_F(ConversationWebItemBridgeTest, WithoutAComposedRuntimeThePageHearsItAndCommandsAreRefused) {
  showItem("thread-1", AgentRuntimeService{AgentRuntimeCompositionFailure::corvaneAccountDependenciesUnavailable()});
  ASSERT_TRUE(testing::runMainLoopUntil([&] { return !item_->isDocumentLoading(); }, 60s));
  EXPECT_EQ(waitForText(".banner span", "not available"), "The agent is not available right now.");
  // Commands need an open delivery channel first.
  EXPECT_EQ(sendFromPage("threadItemsList"), "documentNotReady");
}

TEST_F(ConversationWebItemBridgeTest, ASubFrameNeverLoadsAndTheDocumentStaysCurrent) {
  compose();
  start();
  showItem("thread-1", AgentRuntimeService{bus_}, [this](ConversationWebItemBridge& bridge) { answerWithEmptyLists(bridge); });
  ASSERT_TRUE(waitForConnectedPage());
  const auto generation = item_->generation();
  const auto channel = bridge_->deliveryChannel();

  call("const frame = document.createElement('iframe'); frame.src = 'WayfernConversation.html';"
       "document.body.appendChild(frame); return true;");
  testing::runMainLoopFor(1s);
  EXPECT_EQ(call("const frame = document.querySelector('iframe');"
                 "try { const inner = frame.contentDocument;"
                 "      return inner && inner.querySelector('textarea') ? 'loaded' : 'empty'; }"
                 "catch (error) { return 'blocked'; }").text,
            std::optional<std::string>("empty"));
  EXPECT_EQ(item_->generation(), generation);
  EXPECT_EQ(bridge_->deliveryChannel(), channel);
  EXPECT_FALSE(item_->lastFailure().has_value());
}

TEST_F(ConversationWebItemBridgeTest, EachDocumentHasItsOwnChannelClosedWithTheBusWhenTheDocumentEnds) {
  compose();
  start();
  showItem("thread-1", AgentRuntimeService{bus_}, [this](ConversationWebItemBridge& bridge) { answerWithEmptyLists(bridge); });
  ASSERT_TRUE(waitForConnectedPage());
  const auto first = bridge_->deliveryChannel()->id();
  EXPECT_TRUE(await(bus_->threadRouteSnapshot(thread_)).deliveryChannelIDs.contains(first));

  // The surface replaces the view: the first document ends, the second gets a channel of its own.
  item_->dismantleWebView(view_);
  window_.reset();
  g_object_unref(view_);
  view_ = nullptr;
  EXPECT_EQ(bridge_->deliveryChannel(), nullptr);
  EXPECT_FALSE(bridge_->deliveryTask().has_value());
  ASSERT_TRUE(testing::runMainLoopUntil(
      [&] { return !await(bus_->threadRouteSnapshot(thread_)).deliveryChannelIDs.contains(first); }, 30s));

  view_ = item_->makeWebView();
  window_ = std::make_unique<testing::TestWindow>(view_);
  ASSERT_TRUE(waitForConnectedPage());
  const auto second = bridge_->deliveryChannel()->id();
  EXPECT_NE(second, first);
  EXPECT_EQ(await(bus_->threadRouteSnapshot(thread_)).deliveryChannelIDs,
            (std::unordered_set<AgentRuntimeDeliveryChannelID>{second}));
}

}  // namespace
}  // namespace wayfern
