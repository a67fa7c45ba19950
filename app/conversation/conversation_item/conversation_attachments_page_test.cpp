// Attachments as a person handles them in our page: the page in a real WebKitGTK web view under a virtual
// display, put together through the item's assembly over the real bus, whose runtime is the stand-in. An
// image and a file are picked (through a scripted picker port: the picker is called in-process), their
// chips show the image and the file's icon through the application's schemes, the message carries them
// to the runtime, and the thread opened again shows them in its history.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "app/conversation/attachments/authorization/conversation_web_item_attachment_authorization.hpp"
#include "app/conversation/attachments/picker/conversation_attachment_pick_command.hpp"
#include "app/conversation/attachments/picker/testing/scripted_attachment_picker.hpp"
#include "app/conversation/conversation_item/testing/new_conversation_page_fixture.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

using testing::quotedJson;

// A square PNG of one colour, as a person's picture.
void writePicture(const std::filesystem::path& path) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 96, 96);
  gdk_pixbuf_fill(pixbuf, 0x2f6f5eff);
  ASSERT_TRUE(gdk_pixbuf_save(pixbuf, path.c_str(), "png", nullptr, nullptr));
  g_object_unref(pixbuf);
}

class ConversationAttachmentsPageTest : public testing::NewConversationPageFixture {
 protected:
  std::filesystem::path workspace() const { return directory_.path() / "workspace"; }
  std::filesystem::path picture() const { return directory_.path() / "picked" / "harbour.png"; }
  std::filesystem::path notes() const { return directory_.path() / "picked" / "notes.txt"; }

  void SetUp() override {
    std::filesystem::create_directories(workspace());
    std::filesystem::create_directories(picture().parent_path());
    writePicture(picture());
    foundation::testing::writeTestFile(notes(), "the notes\n");
    // The stand-in makes thread-1 in the workspace and, opened again, lists the message with its attachments
    // as the runtime keeps it.
    compose(R"({"rules": [
      {"on": "request", "method": "thread/start", "do": [{"op": "respond", "merge":
        {"thread": {"id": "thread-1", "cwd": )" + quotedJson(workspace().string()) + R"(}, "cwd": )" +
            quotedJson(workspace().string()) + R"(}}]},
      {"on": "request", "method": "thread/resume", "do": [{"op": "respond", "result": {"thread": {"id": "thread-1", "cwd": )" +
            quotedJson(workspace().string()) + R"(, "turns": []}}}]},
      {"on": "request", "method": "thread/turns/list", "do": [{"op": "respond", "result": {"data": [{"id": "turn-1",
        "status": "completed", "items": [{"id": "turn-1-user", "type": "userMessage", "content": [
          {"type": "text", "text": "What is in these?"}, {"type": "localImage", "path": )" + quotedJson(picture().string()) + R"(},
          {"type": "text", "text": )" + quotedJson(notes().string()) + R"(, "text_elements": [{"byteRange": {"start": 0, "end": )" +
            std::to_string(notes().string().size()) + R"(}}]}]}]}]}}]}]})");
    start();
  }

  // What the attachment commands of the application install on an item: the authorisation of what its
  // page may show, and the picker command over the scripted port.
  void assembled() override {
    const auto bridge = assembly_->bridge();
    const auto authorization = installAttachmentAuthorization(*bridge);
    const std::weak_ptr<ConversationWebItemBridge> weak = bridge;
    ConversationAttachmentCommandContext context;
    context.mainExecutor = bridge->mainExecutor();
    context.clock = &systemClock_;
    context.picker = picker_;
    context.presentationAnchor = [] { return std::make_shared<ConversationAttachmentPickerPresentationAnchor>(); };
    context.isCurrent = [weak](const ConversationBridgeCommand& command) {
      const auto current = weak.lock();
      return current && current->generation() == command.generation && current->bridgeRequests().isRunning(command.requestID);
    };
    context.deliverCommandResult = [weak](const ConversationBridgeCommand& command, VadedJSONValue result) -> boost::asio::awaitable<void> {
      if (const auto current = weak.lock()) (void)co_await current->deliverCommandResult(std::move(result), command.requestID, command.generation);
    };
    context.sendFailure = [weak](const ConversationBridgeCommand& command, ConversationWebItemFailure failure) -> boost::asio::awaitable<void> {
      if (const auto current = weak.lock()) co_await current->sendFailure(std::move(failure), command.requestID, command.generation);
    };
    assembly_->installCommandHandler(ConversationBridgeCommandKind::attachmentPick,
                                     [context, authorization](ConversationCommandHandOff handOff) {
                                       return handleAttachmentPick(context, authorization, std::move(handOff.command));
                                     });
  }

  void closePage() {
    item_->dismantleWebView(view_);
    window_.reset();
    g_object_unref(view_);
    view_ = nullptr;
    testing::runMainLoopFor(100ms);
  }

  // The chips of `list` (a selector): kind and name of each, and whether its image or icon was drawn.
  std::string chips(const std::string& list, std::size_t count) {
    return waitFor("[...document.querySelectorAll(" + quotedJson(list + " .attachment-chip") + ")].map((chip) => {"
                   "  const image = chip.querySelector('img');"
                   "  return `${chip.classList.contains('is-image') ? 'image' : 'file'}:${chip.textContent.replace('×', '').trim() || image.alt}:` +"
                   "         `${image.complete && image.naturalWidth > 0 ? 'drawn' : 'missing'}`;"
                   "}).join('|')",
                   [&](const std::string& text) {
                     return static_cast<std::size_t>(std::ranges::count(text, '|')) + 1 == count && text.find("missing") == std::string::npos &&
                            !text.empty();
                   });
  }

  std::shared_ptr<testing::ScriptedAttachmentPicker> picker_ = std::make_shared<testing::ScriptedAttachmentPicker>();
};

TEST_F(ConversationAttachmentsPageTest, PickedAttachmentsShowAsChipsGoWithTheMessageAndComeBackWithTheThreadsHistory) {
  showNewConversation(workspace());
  // The attach buttons are enabled from the start, but a pick before the page's delivery channel exists is
  // refused ("still connecting"): sending becomes possible once it does.
  ASSERT_EQ(waitFor("document.querySelector('.send').disabled", [](const std::string& value) { return value == "false"; }),
            "false");
  call("document.querySelector('.attach-images').click(); return true;");
  ASSERT_TRUE(testing::runMainLoopUntil([&] { return picker_->kinds.size() == 1; }, 60s));
  EXPECT_EQ(picker_->kinds.front(), ConversationAttachmentPickerKind::images);
  picker_->answer({ConversationAttachmentPickerResult::Selected{{
      {foundation::Uuid::random(), ConversationAttachmentPickerKind::images, "harbour.png", picture().string(), false},
      {foundation::Uuid::random(), ConversationAttachmentPickerKind::filesAndFolders, "notes.txt", notes().string(), false}}}});
  EXPECT_EQ(chips(".composer-attachments", 2), "image:harbour.png:drawn|file:notes.txt:drawn");

  // Both go with the message, as an image and a file mention; the composer's chips are gone.
  type("What is in these?");
  // The stand-in's log is read while the main loop runs: the page lives on it.
  ASSERT_TRUE(testing::runMainLoopUntil([&] { return standInReceivedCount("localImage") >= 1; }, 60s));
  EXPECT_GE(standInReceivedCount("text_elements"), 1);
  EXPECT_EQ(chips(".entry-user", 2), "image:harbour.png:drawn|file:notes.txt:drawn");
  EXPECT_EQ(call("return String(document.querySelector('.composer-attachments').hidden);").text, "true");
  ASSERT_TRUE(testing::runMainLoopUntil([&] { return item_->threadID().has_value(); }, 60s));
  const std::string threadID = *item_->threadID();

  // The thread opened again in a new view: its history names the attachments, which that view may show.
  closePage();
  showConversation(threadID, workspace());
  EXPECT_EQ(chips(".entry-user", 2), "image:harbour.png:drawn|file:notes.txt:drawn");
  EXPECT_EQ(waitFor("document.querySelector('.entry-user .bubble')?.textContent", [](const std::string& text) {
              return text == "What is in these?";
            }),
            "What is in these?");
}

}  // namespace
}  // namespace wayfern
