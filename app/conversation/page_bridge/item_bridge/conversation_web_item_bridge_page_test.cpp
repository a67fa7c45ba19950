// The conversation web item joined to the bridge, end to end: our page in a real WebKitGTK web view under a
// virtual display, the real bus over the stand-in runtime, the bridge's tasks on the GLib main loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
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
