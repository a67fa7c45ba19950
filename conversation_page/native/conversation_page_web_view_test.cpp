// The built conversation page in a real WebKitGTK web view, made by the conversation web item: it loads from
// the archive scheme, reports its document ready, takes whole and framed deliveries, and renders them.
#include <gdk/x11/gdkx.h>
#include <gtest/gtest.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/conversation/page_bridge/web_view/conversation_page_call.hpp"
#include "app/conversation/page_bridge/web_view/conversation_web_item.hpp"
#include "app/conversation/page_bridge/web_view/testing/page_call_wait.hpp"
#include "app/conversation/page_bridge/web_view/testing/web_view_test_support.hpp"
#include "foundation/json/json.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/text/base64.hpp"

namespace wayfern {
namespace {

using testing::runMainLoopFor;
using testing::runMainLoopUntil;

constexpr const char* kReceiveJSON =
    "return window.WayfernConversationNative\n    .receiveJSON(\n        generation,\n        transferEpoch,\n        json\n    )";
constexpr const char* kReceiveFrameBody =
    "return window.WayfernConversationNative\n    .receiveFrame({generation, transferEpoch, transferID, index, count, base64})";
constexpr std::size_t kFrameBytes = 147456;

std::string jsonText(const foundation::Json& value) {
  return foundation::writeJson(value).value();
}

foundation::Json notification(std::string method, foundation::JsonObject params) {
  return foundation::JsonObject{{"type", "notification"}, {"method", std::move(method)}, {"params", std::move(params)}};
}

foundation::Json batch(foundation::JsonArray deliveries) {
  return foundation::JsonObject{{"type", "deliveryBatch"}, {"deliveries", std::move(deliveries)}};
}

class NoOpener final : public ConversationExternalURLOpening {
 public:
  std::expected<void, ConversationExternalURLOpenFailure> open(const ConversationExternalURLRequest&) override {
    return std::unexpected(ConversationExternalURLOpenFailure::systemOpenRejected);
  }
};

class ConversationPageWebViewTest : public ::testing::Test {
 protected:
  explicit ConversationPageWebViewTest(
      std::filesystem::path resources = foundation::testing::buildPath("CT_CONVERSATION_PAGE_RESOURCES"),
      ConversationWebItem::ViewPreparation preparation = nullptr) {
    testing::startGtkOnce();
    item_ = ConversationWebItem::make({std::move(resources), std::string("thread-1"), std::nullopt,
                                       [] { return WayfernLanguage::english; }, std::make_shared<NoOpener>(), nullptr});
    item_->setBridgeMessageHandler([this](const foundation::Json& body) { messages_.push_back(body); });
    if (preparation) item_->addViewPreparation(std::move(preparation));
    view_ = item_->makeWebView();
    window_ = std::make_unique<testing::TestWindow>(view_);
  }

  ~ConversationPageWebViewTest() override {
    window_.reset();
    g_object_unref(view_);
  }

  // The page reported its document ready; the view is shown, as the bridge's dispatch does then (a hidden
  // view draws nothing).
  bool waitForReadyDocument() {
    if (!runMainLoopUntil([&] { return count("documentReady") == 1; })) return false;
    item_->revealDocument();
    return true;
  }

  std::size_t count(std::string_view kind) const {
    return static_cast<std::size_t>(std::ranges::count_if(messages_, [&](const foundation::Json& message) {
      const std::string* messageKind = message.findString("kind");
      return messageKind && *messageKind == kind;
    }));
  }

  ConversationPageCallOutcome call(const std::string& body, const ConversationPageCallArguments& arguments = {}) {
    const auto outcome = testing::awaitPageCall(view_, body, arguments);
    EXPECT_TRUE(outcome.has_value()) << "the page never answered";
    return outcome.value_or(ConversationPageCallOutcome{});
  }

  ConversationPageCallOutcome deliver(const foundation::Json& message) {
    return call(kReceiveJSON, {{"generation", item_->generation()->text()},
                               {"transferEpoch", item_->transferEpoch()->text()},
                               {"json", jsonText(message)}});
  }

  // The page's text of the first element matching `selector`, once it holds `expected`.
  std::string waitForText(const std::string& selector, const std::string& expected) {
    std::string found;
    runMainLoopUntil([&] {
      found = call("const element = document.querySelector(" + jsonText(foundation::Json(selector)) +
                  "); return element ? element.textContent.trim() : '';").text.value_or("");
      return found.find(expected) != std::string::npos;
    });
    return found;
  }

  std::shared_ptr<ConversationWebItem> item_;
  WebKitWebView* view_ = nullptr;
  std::unique_ptr<testing::TestWindow> window_;
  std::vector<foundation::Json> messages_;
};

TEST_F(ConversationPageWebViewTest, ThePageLoadsFromTheArchiveReportsReadyAndRendersAStreamedReply) {
  ASSERT_TRUE(waitForReadyDocument());
  EXPECT_EQ(*messages_.front().findString("generation"), item_->generation()->text());
  EXPECT_EQ(call("const input = document.querySelector('textarea.composer-input');"
                 "return input !== null && input.getClientRects().length > 0;").kind,
            ConversationPageCallOutcome::Kind::accepted);

  EXPECT_EQ(deliver(foundation::JsonObject{{"type", "nativeReady"}, {"scope", "thread"}, {"resetPendingCommands", false},
                                           {"runtimeConnectionReplaced", false}}).kind,
            ConversationPageCallOutcome::Kind::accepted);
  const auto turn = [](const char* status) { return foundation::JsonObject{{"id", "stand-in-turn-1"}, {"status", status}}; };
  foundation::JsonArray deliveries{notification("turn/started", {{"threadId", "thread-1"}, {"turn", turn("inProgress")}})};
  for (const char* delta : {"Hello", " from the", " stand-in", " runtime."}) {
    deliveries.push_back(notification("item/agentMessage/delta",
                                      {{"delta", delta}, {"threadId", "thread-1"}, {"turnId", "stand-in-turn-1"}}));
  }
  deliveries.push_back(notification("turn/completed", {{"threadId", "thread-1"}, {"turn", turn("completed")}}));
  EXPECT_EQ(deliver(batch(std::move(deliveries))).kind, ConversationPageCallOutcome::Kind::accepted);
  EXPECT_EQ(waitForText(".entry-agent .markdown", "runtime."), "Hello from the stand-in runtime.");

  // Opened on a thread, the page asks for the model list and resumes the thread (its history is read once
  // the resume is answered, which no one does here), each in the command envelope.
  ASSERT_TRUE(runMainLoopUntil([&] { return count("modelList") == 1 && count("threadResume") == 1; }));
  EXPECT_EQ(count("threadTurnsList"), 0);
  for (const auto& message : messages_) {
    if (*message.findString("kind") == "documentReady") continue;
    EXPECT_EQ(*message.findString("generation"), item_->generation()->text());
    EXPECT_NE(message.findString("requestID"), nullptr);
    EXPECT_NE(message.find("params"), nullptr);
    EXPECT_NE(message.find("deadlineMilliseconds"), nullptr);
  }

  // A stale epoch is refused.
  EXPECT_EQ(call(kReceiveJSON, {{"generation", item_->generation()->text()},
                                {"transferEpoch", "00000000-0000-4000-8000-000000000000"},
                                {"json", "{\"type\":\"nativeReady\"}"}}).kind,
            ConversationPageCallOutcome::Kind::answered);
}

TEST_F(ConversationPageWebViewTest, AFramedDeliveryOfAMebibyteArrivesWhole) {
  ASSERT_TRUE(waitForReadyDocument());
  // A mebibyte of text with multi-byte characters, so that frame boundaries fall inside characters.
  std::string text;
  while (text.size() < (1u << 20)) text += "Grüße aus der Ferne ✓ ";
  const std::string json = jsonText(batch({notification(
      "item/completed", {{"turnId", "t"}, {"item", foundation::JsonObject{{"id", "big"}, {"type", "agentMessage"}, {"text", text}}}})}));
  const std::size_t count = (json.size() + kFrameBytes - 1) / kFrameBytes;
  ASSERT_GE(count, 7u);
  for (std::size_t index = 0; index < count; ++index) {
    const std::string_view part = std::string_view(json).substr(index * kFrameBytes, kFrameBytes);
    const auto outcome = call(kReceiveFrameBody, {{"generation", item_->generation()->text()},
                                                  {"transferEpoch", item_->transferEpoch()->text()},
                                                  {"transferID", "transfer-1"},
                                                  {"index", static_cast<double>(index)},
                                                  {"count", static_cast<double>(count)},
                                                  {"base64", foundation::base64Encode(part)}});
    ASSERT_EQ(outcome.kind, ConversationPageCallOutcome::Kind::accepted) << index;
  }
  // Every character is in the basic plane: the page's text length is the count of code points.
  std::size_t characters = 0;
  for (const unsigned char byte : text) characters += (byte & 0xC0) != 0x80 ? 1 : 0;
  const std::string expected = std::to_string(characters - 1);  // the trailing space
  EXPECT_FALSE(waitForText("[data-key='item:big'] .markdown", "✓").empty());
  EXPECT_EQ(call("return String(document.querySelector(\"[data-key='item:big'] .markdown\").textContent.trim().length);").text,
            expected);
}

// The engine does not take a call's floating arguments: unless the caller releases them, every delivery's
// text stays allocated in this process.
TEST_F(ConversationPageWebViewTest, ACallsArgumentsAreFreedOnceThePageAnswered) {
  ASSERT_TRUE(waitForReadyDocument());
  const std::string text(512 * 1024, 'x');
  const auto argumentsOf = [&](int index) {
    return ConversationPageCallArguments{{"text", text}, {"index", static_cast<double>(index)}};
  };
  constexpr const char* kLength = "return String(text.length + index);";
  ASSERT_EQ(call(kLength, argumentsOf(0)).text, std::to_string(text.size()));  // the engine's first-call set-up
  const std::size_t before = testing::heapBytesInUse();
  for (int index = 1; index <= 40; ++index) ASSERT_EQ(call(kLength, argumentsOf(index)).text, std::to_string(text.size() + index));
  // 40 texts of 512 KiB would keep 20 MiB; the engine's and the drawing's own allocations come and go.
  EXPECT_LT(testing::heapBytesInUse(), before + (4u << 20));
}

// The composer leaves the caret be for a press made before a key it already took, which it tells by the
// events' time stamps: the engine stamps presses and keys on one clock, so a click after typing still puts
// the caret where it points. Typed and clicked with xdotool on the test's display.
TEST_F(ConversationPageWebViewTest, AClickInTheComposerAfterTypingPutsTheCaretWhereItPoints) {
  ASSERT_TRUE(waitForReadyDocument());
  GtkWidget* window = GTK_WIDGET(gtk_widget_get_root(GTK_WIDGET(view_)));
  const std::string windowID = std::to_string(gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(window))));
  const auto xdotool = [&](const std::string& arguments) {
    return std::system(("/usr/bin/xdotool " + arguments).c_str()) == 0;
  };
  const auto composerValue = [&] { return call("return document.querySelector('.composer-input').value;").text.value_or(""); };
  ASSERT_TRUE(xdotool("windowfocus --sync " + windowID));
  gtk_widget_grab_focus(GTK_WIDGET(view_));
  ASSERT_TRUE(runMainLoopUntil([&] { return gtk_widget_has_focus(GTK_WIDGET(view_)); })) << "the view never took the keyboard";
  ASSERT_TRUE(xdotool("type --delay 20 world"));
  ASSERT_TRUE(runMainLoopUntil([&] { return composerValue() == "world"; })) << "the composer holds \"" << composerValue() << "\"";

  // Just inside the field's left edge, where the caret goes before its first character.
  const auto box = call("const box = document.querySelector('.composer-input').getBoundingClientRect();"
                        "return `${box.left + 4} ${box.top + 10}`;").text.value_or("");
  graphene_point_t inView{}, inWindow{};
  ASSERT_EQ(std::sscanf(box.c_str(), "%f %f", &inView.x, &inView.y), 2) << box;
  ASSERT_TRUE(gtk_widget_compute_point(GTK_WIDGET(view_), window, &inView, &inWindow));
  double surfaceX = 0, surfaceY = 0;
  gtk_native_get_surface_transform(GTK_NATIVE(window), &surfaceX, &surfaceY);
  ASSERT_TRUE(xdotool("mousemove --window " + windowID + " " + std::to_string(int(inWindow.x + surfaceX)) + " " +
                      std::to_string(int(inWindow.y + surfaceY)) + " click 1"));
  ASSERT_TRUE(xdotool("type --delay 20 hello,"));
  EXPECT_TRUE(runMainLoopUntil([&] { return composerValue() == "hello,world"; })) << "the composer holds \"" << composerValue() << "\"";
}

// Counts, from the document's start, the animation frames the page asks the engine for.
void countAnimationFrames(WebKitWebView* view) {
  WebKitUserScript* script = webkit_user_script_new(
      "window.animationFramesAsked = 0;"
      "const askForFrame = window.requestAnimationFrame.bind(window);"
      "window.requestAnimationFrame = (callback) => { window.animationFramesAsked += 1; return askForFrame(callback); };",
      WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), script);
  webkit_user_script_unref(script);
}

class ConversationPageFramesTest : public ConversationPageWebViewTest {
 protected:
  ConversationPageFramesTest()
      : ConversationPageWebViewTest(foundation::testing::buildPath("CT_CONVERSATION_PAGE_RESOURCES"), countAnimationFrames) {}
};

// The engine keeps memory for every animation frame a page asks for (some kilobytes each, for as long as
// the page lives), so a reply streamed delta by delta must be drawn on the page's own timer.
TEST_F(ConversationPageFramesTest, AReplyStreamedDeltaByDeltaIsDrawnWithoutAnimationFrames) {
  ASSERT_TRUE(waitForReadyDocument());
  ASSERT_EQ(deliver(batch({notification("turn/started", {{"threadId", "thread-1"},
                                                         {"turn", foundation::JsonObject{{"id", "t"}, {"status", "inProgress"}}}})}))
                .kind,
            ConversationPageCallOutcome::Kind::accepted);
  std::string expected;
  for (int delta = 0; delta < 120; ++delta) {
    const std::string text = " word" + std::to_string(delta);
    expected += text;
    ASSERT_EQ(deliver(batch({notification("item/agentMessage/delta", {{"delta", text}, {"threadId", "thread-1"},
                                                                      {"turnId", "t"}, {"itemId", "streamed"}})}))
                  .kind,
              ConversationPageCallOutcome::Kind::accepted);
    if (delta % 10 == 0) runMainLoopFor(std::chrono::milliseconds(20));  // lets drawing happen between deltas
  }
  EXPECT_NE(waitForText(".entry-agent .markdown", "word119").find(expected.substr(1)), std::string::npos);
  EXPECT_EQ(call("return String(window.animationFramesAsked);").text, "0");
}

TEST_F(ConversationPageWebViewTest, ThePagesOwnPolicyRefusesFrames) {
  ASSERT_TRUE(waitForReadyDocument());
  call("document.addEventListener('securitypolicyviolation', (event) =>"
       "  window.webkit.messageHandlers.wayfernConversation.postMessage({kind: 'violation', directive: event.effectiveDirective}));"
       "const frame = document.createElement('iframe');"
       "frame.src = 'WayfernConversation.html';"
       "document.body.appendChild(frame); return true;");
  ASSERT_TRUE(runMainLoopUntil([&] { return count("violation") == 1; }));
  const auto violation = std::find_if(messages_.begin(), messages_.end(),
                                      [](const foundation::Json& message) { return *message.findString("kind") == "violation"; });
  EXPECT_EQ(*violation->findString("directive"), "frame-src");
  runMainLoopFor(std::chrono::milliseconds(500));
  EXPECT_EQ(count("documentReady"), 1u);
}

// The page as the package carries it, beside the package's fonts, on a desktop without an emoji font of
// its own (the test runs with a fontconfig configuration that rejects the system's copy).
class ConversationPagePackagedFontsTest : public ConversationPageWebViewTest {
 protected:
  ConversationPagePackagedFontsTest() : ConversationPageWebViewTest(foundation::testing::buildPath("CT_PACKAGE_RESOURCES")) {}

  // The share of the pixels of the element's text in the view whose colour is far from grey.
  double colouredShare(const std::string& selector) {
    const auto rect = call("const range = document.createRange();"
                           "range.selectNodeContents(document.querySelector(" + jsonText(foundation::Json(selector)) + "));"
                           "const r = range.getBoundingClientRect();"
                           "return [r.x, r.y, r.width, r.height].map(Math.round).join(' ');");
    int x = 0, y = 0, width = 0, height = 0;
    if (std::sscanf(rect.text.value_or("").c_str(), "%d %d %d %d", &x, &y, &width, &height) != 4) return 0;
    GdkTexture* texture = nullptr;
    webkit_web_view_get_snapshot(
        view_, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
          *static_cast<GdkTexture**>(data) = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
        },
        &texture);
    if (!runMainLoopUntil([&] { return texture != nullptr; })) return 0;
    if (const char* directory = std::getenv("CT_SCREENSHOT_DIR")) {
      gdk_texture_save_to_png(texture, (std::string(directory) + "/page-emoji.png").c_str());
    }
    const int stride = gdk_texture_get_width(texture) * 4;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stride) * gdk_texture_get_height(texture));
    gdk_texture_download(texture, bytes.data(), static_cast<gsize>(stride));
    const int right = std::min(x + width, gdk_texture_get_width(texture));
    const int bottom = std::min(y + height, gdk_texture_get_height(texture));
    g_object_unref(texture);
    int coloured = 0, all = 0;
    for (int row = std::max(y, 0); row < bottom; ++row) {
      for (int column = std::max(x, 0); column < right; ++column, ++all) {
        const std::uint8_t* pixel = &bytes[static_cast<std::size_t>(row) * stride + static_cast<std::size_t>(column) * 4];
        if (std::max({pixel[0], pixel[1], pixel[2]}) - std::min({pixel[0], pixel[1], pixel[2]}) > 96) ++coloured;
      }
    }
    return all == 0 ? 0 : static_cast<double>(coloured) / all;
  }
};

TEST_F(ConversationPagePackagedFontsTest, ThePageDrawsWithThePackagedFontsAndEmojiInColour) {
  ASSERT_TRUE(waitForReadyDocument());
  // Each face the style sheet declares loads from the page's scheme.
  EXPECT_EQ(call("const loads = [['400 16px \"DM Sans\"', 'Aa'], ['600 16px \"Cormorant Garamond\"', 'Aa'],"
                 "               ['16px \"Noto Color Emoji\"', '\\u{1F600}']].map(async ([font, text]) => {"
                 "  try { return (await document.fonts.load(font, text)).map((face) => face.status).join(); }"
                 "  catch (error) { return String(error); } });"
                 "return (await Promise.all(loads)).join(' ');").text,
            "loaded loaded loaded");

  ASSERT_EQ(deliver(batch({notification("item/completed",
                                        {{"turnId", "t"},
                                         {"item", foundation::JsonObject{{"id", "emoji"}, {"type", "agentMessage"},
                                                                         {"text", "\U0001F389\U0001F332\U0001F600"}}}})}))
                .kind,
            ConversationPageCallOutcome::Kind::accepted);
  ASSERT_FALSE(waitForText("[data-key='item:emoji'] .markdown", "\U0001F600").empty());
  // Drawn once the emoji face has loaded; boxes and black-and-white symbols have no colour.
  EXPECT_TRUE(runMainLoopUntil([&] { return colouredShare("[data-key='item:emoji'] .markdown p") > 0.2; }));
}

}  // namespace
}  // namespace wayfern
