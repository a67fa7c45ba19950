// What a thread's history names is what our page may show: the page in a real web view under a virtual
// display, over the real bus with the stand-in runtime resuming a thread whose user message attached an
// image and an audio file. The page's own document then loads the attached image through the image
// scheme, and nothing else the history did not name.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include "app/conversation/conversation_item/testing/new_conversation_page_fixture.hpp"
#include "app/shell/composition/conversation_attachment_composition.hpp"
#include "foundation/text/base64.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using testing::quotedJson;

class ConversationAttachmentPageTest : public testing::NewConversationPageFixture {
 protected:
  std::filesystem::path workspace() const { return directory_.path() / "workspace"; }

  static void writeImage(const std::filesystem::path& path) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 160, 90);
    gdk_pixbuf_fill(pixbuf, 0x2f6fdbff);
    gdk_pixbuf_save(pixbuf, path.c_str(), "png", nullptr, nullptr);
    g_object_unref(pixbuf);
  }

  std::string scenario() const {
    const std::string message = R"({"type":"userMessage","content":[{"type":"localImage","path":)" +
                                quotedJson((workspace() / "attached.png").string()) + R"(},{"type":"localAudio","path":)" +
                                quotedJson((workspace() / "voice.ogg").string()) + "}]}";
    return R"({"rules": [
      {"on": "request", "method": "thread/resume", "do": [{"op": "respond", "result": {"thread": {"id": "thread-1", "cwd": )" +
           quotedJson(workspace().string()) + R"(, "turns": [{"id": "turn-1", "status": "completed", "items": [)" + message +
           R"(]}]}}}]},
      {"on": "request", "method": "thread/turns/list", "do": [{"op": "respond", "result": {"data": []}}]}]})";
  }

  // Opens the page on thread-1 with the item's attachments installed, as the application composes it.
  void showThread() {
    std::filesystem::create_directories(workspace());
    writeImage(workspace() / "attached.png");
    writeImage(workspace() / "elsewhere.png");
    showConversation("thread-1", workspace());
    // Before the page runs: it asks for the thread's history once the main loop loads it.
    attachments_.install(*assembly_);
    ASSERT_TRUE(testing::runMainLoopUntil([&] { return standInReceivedCount("thread/resume") >= 1; }, 60s));
  }

  // Shows the image at the top of the page and answers its natural width once it loaded, or "error".
  std::string showImage(const std::filesystem::path& path) {
    const std::string url = "corvane-talvo-attachment-image://media/" + foundation::base64URLEncode(path.string());
    return call("const image = document.createElement('img'); image.src = " + quotedJson(url) +
                "; image.style = 'position:fixed;left:24px;top:24px;z-index:9;border:2px solid #222';"
                "document.body.append(image);"
                "return await new Promise((done) => { image.onload = () => done(String(image.naturalWidth));"
                "image.onerror = () => { image.remove(); done('error'); }; });")
        .text.value_or("no answer");
  }

  platform::ApplicationLocations locations_{platform::Environment::of({{"HOME", directory_.path().string()}})};
  ConversationAttachmentComposition attachments_{locations_, systemClock_};
};

TEST_F(ConversationAttachmentPageTest, TheResumedHistoryLetsThePageShowExactlyTheImagesItNames) {
  compose(scenario());
  start();
  showThread();
  EXPECT_EQ(showImage(workspace() / "elsewhere.png"), "error");
  // The resume's answer reaches the page (and its paths the view) once the page asked for it.
  std::string attached;
  for (int attempt = 0; attempt < 100 && attached != "160"; ++attempt) {
    attached = showImage(workspace() / "attached.png");
    if (attached != "160") testing::runMainLoopUntil([] { return false; }, 100ms);
  }
  EXPECT_EQ(attached, "160");
  EXPECT_EQ(showImage(workspace() / "voice.ogg"), "error");  // named as audio: a file, no image
}

}  // namespace
}  // namespace wayfern
