// The conversation web item joined to the bridge, end to end: our page in a real WebKitGTK web view under a
// virtual display, the real bus over the stand-in runtime, the bridge's tasks on the GLib main loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "app/agent_runtime/bus/testing/cue_scenario.hpp"
#include "app/agent_runtime/bus/testing/running_bus_fixture.hpp"
#include "app/conversation/desktop_services/file_access/conversation_file_access_handlers.hpp"
#include "app/conversation/page_bridge/item_bridge/conversation_web_item_bridge.hpp"
#include "app/conversation/page_bridge/web_view/conversation_page_call.hpp"
#include "app/conversation/page_bridge/web_view/conversation_web_item.hpp"
#include "app/conversation/page_bridge/web_view/testing/page_call_wait.hpp"
#include "app/conversation/page_bridge/web_view/testing/web_view_test_support.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "foundation/text/base64.hpp"
#include "platform/in_memory_user_defaults.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;

class NoBrowser final : public ConversationExternalURLOpening {
 public:
  std::expected<void, ConversationExternalURLOpenFailure> open(const ConversationExternalURLRequest&) override { return {}; }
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

// A real PNG of `width` by `height` opaque pixels.
std::string smallPNG(int width, int height) {
  GdkPixbuf* pixels = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
  gdk_pixbuf_fill(pixels, 0x3366ccff);
  gchar* buffer = nullptr;
  gsize size = 0;
  gdk_pixbuf_save_to_buffer(pixels, &buffer, &size, "png", nullptr, nullptr);
  std::string png(buffer, size);
  g_free(buffer);
  g_object_unref(pixels);
  return png;
}

class ConversationWebItemBridgeTest : public testing::RunningBusFixture {
 protected:
  ConversationWebItemBridgeTest() { testing::startGtkOnce(); }

  ~ConversationWebItemBridgeTest() override {
    if (view_ != nullptr) dismantleView();
    testing::runMainLoopFor(100ms);
  }

  // Ends the shown document as a surface does when it replaces its view.
  void dismantleView() {
    item_->dismantleWebView(view_);
    window_.reset();
    g_object_unref(view_);
    view_ = nullptr;
  }

  // The item for `thread` over `runtime`, joined to the bridge, showing a new document.
  void showItem(std::optional<std::string> thread, AgentRuntimeService runtime,
                const std::function<void(ConversationWebItemBridge&)>& install = {}) {
    item_ = ConversationWebItem::make({foundation::testing::buildPath("CT_CONVERSATION_PAGE_RESOURCES"),
                                       std::move(thread), std::nullopt, [] { return WayfernLanguage::english; },
                                       std::make_shared<NoBrowser>(), nullptr});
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
    const auto outcome = testing::awaitPageCall(view_, body, {}, 30s);
    EXPECT_TRUE(outcome.has_value()) << "the page never answered";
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

  // What the page's <img> makes of `url`: its pixel size, or "error".
  std::string pageImage(const std::string& url) {
    return call("return await new Promise((resolve) => { const image = new Image();"
                " image.onload = () => resolve(image.naturalWidth + 'x' + image.naturalHeight);"
                " image.onerror = () => resolve('error'); image.src = " + foundation::writeJson(url).value() + "; });")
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
  dismantleView();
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


// The main context can outlive the bus's io_context, so what the bridge leaves queued there must not hold
// the bus: ending the document closes its channel with the bus and leaves no new reference to the bus
// behind, though the main context has not run since.
TEST_F(ConversationWebItemBridgeTest, AnEndedDocumentLeavesNoReferenceToTheBusWaitingOnTheMainContext) {
  compose();
  start();
  showItem("thread-1", AgentRuntimeService{bus_}, [this](ConversationWebItemBridge& bridge) { answerWithEmptyLists(bridge); });
  ASSERT_TRUE(waitForConnectedPage());
  const auto channel = bridge_->deliveryChannel()->id();
  const auto referencesWhileServed = bus_.use_count();
  // Polls without running the main context: what the check waits for must happen on the bus's io thread.
  const auto withoutMainContext = [](const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + kWaitLimit;
    while (!condition() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(5ms);
    return condition();
  };

  dismantleView();
  EXPECT_TRUE(withoutMainContext([&] { return !await(bus_->threadRouteSnapshot(thread_)).deliveryChannelIDs.contains(channel); }))
      << "the ended document's channel was not closed with the bus";
  EXPECT_TRUE(withoutMainContext([&] { return bus_.use_count() <= referencesWhileServed; }))
      << bus_.use_count() << " references to the bus, " << referencesWhileServed << " while the document was served";
}

// The composition owns the bus: a served page must not keep it alive after its owner let it go, or
// it would end later on the main context, after its io_context.
TEST_F(ConversationWebItemBridgeTest, TheOwnerOfTheBusEndsItWhileAPageIsStillServed) {
  compose();
  start();
  showItem("thread-1", AgentRuntimeService{bus_}, [this](ConversationWebItemBridge& bridge) { answerWithEmptyLists(bridge); });
  ASSERT_TRUE(waitForConnectedPage());
  const std::weak_ptr<AgentRuntimeBus> bus = bus_;

  await(bus_->stop(AgentRuntimeWorkAvailability::unavailable()));
  bus_.reset();
  EXPECT_TRUE(testing::runMainLoopUntil([&] { return bus.expired(); }, kWaitLimit)) << "the bridge kept the bus alive";
  EXPECT_EQ(bridge_->runtime().bus(), nullptr);
  EXPECT_EQ(bridge_->runtime().failure(), nullptr);
}

TEST_F(ConversationWebItemBridgeTest, ThePageShowsTheGeneratedImagesAndOnlyTheAttachmentsItsViewWasGiven) {
  compose();
  start();
  const std::string generatedName = "imagegen-8b0c3f5e-2a4d-4c1b-9e7f-0a1b2c3d4e5f.png";
  foundation::testing::writeTestFile(home() / "generated_images" / generatedName, smallPNG(3, 2));
  const auto attached = directory_.path() / "attached.png";
  const auto other = directory_.path() / "other.png";
  foundation::testing::writeTestFile(attached, smallPNG(5, 4));
  foundation::testing::writeTestFile(other, smallPNG(5, 4));
  showItem("thread-1", AgentRuntimeService{bus_}, [this](ConversationWebItemBridge& bridge) {
    bridge.item()->setRuntimeHome(home());
    answerWithEmptyLists(bridge);
  });
  ASSERT_TRUE(waitForConnectedPage());
  item_->fileAccess()->attachmentImageAccess.authorize({attached.string()});

  const auto attachmentURL = [](const std::filesystem::path& path) {
    return "corvane-talvo-attachment-image://media/" + foundation::base64URLEncode(path.string());
  };
  EXPECT_EQ(pageImage("wayfern-generated-image://media/" + generatedName), "3x2");
  EXPECT_EQ(pageImage("wayfern-generated-image://media/imagegen-00000000-0000-4000-8000-000000000000.png"), "error");
  EXPECT_EQ(pageImage(attachmentURL(attached)), "5x4");
  EXPECT_EQ(pageImage(attachmentURL(other)), "error");
  // An information-block preview reads the same authorised images.
  const auto image = bridge_->readAttachmentImage(attachmentURL(attached));
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->mediaType, "image/png");
  EXPECT_FALSE(bridge_->readAttachmentImage(attachmentURL(other)).has_value());
}


TEST_F(ConversationWebItemBridgeTest, ANewTaskPresentationReachesThePageWhichAnswersPrepared) {
  compose();
  start();
  std::vector<ConversationWebItemID> prepared;
  showItem("thread-1", AgentRuntimeService{bus_}, [&](ConversationWebItemBridge& bridge) {
    answerWithEmptyLists(bridge);
    bridge.setNewTaskPresentationPreparedHandler([&](const ConversationWebItemID& id) { prepared.push_back(id); });
  });
  ASSERT_TRUE(waitForConnectedPage());

  std::optional<ConversationNewTaskPresentationStartResult> started;
  item_->startNewTaskPresentation([&](ConversationNewTaskPresentationStartResult result) { started = result; });
  ASSERT_TRUE(testing::runMainLoopUntil([&] { return started.has_value() && !prepared.empty(); }, 30s));
  EXPECT_TRUE(started->isSuccess());
  EXPECT_EQ(prepared, std::vector<ConversationWebItemID>{item_->webItemID()});
  EXPECT_EQ(call("return document.body.classList.contains('is-preparing-new-task') ? 'preparing' : 'active';").text,
            std::optional<std::string>("preparing"));

  std::optional<ConversationNewTaskPresentationRestoreResult> restored;
  item_->restoreNewTaskPresentation([&](ConversationNewTaskPresentationRestoreResult result) { restored = result; });
  ASSERT_TRUE(testing::runMainLoopUntil([&] { return restored.has_value(); }, 30s));
  EXPECT_TRUE(restored->isSuccess());
  EXPECT_EQ(call("return document.body.classList.contains('is-preparing-new-task') ? 'preparing' : 'active';").text,
            std::optional<std::string>("active"));
  // The handler is called once.
  EXPECT_EQ(prepared.size(), 1U);
}

}  // namespace
}  // namespace wayfern
