// Drops on our page as a person makes them: another program's window (the drag-source stand-in) offers
// files, an image or text over the X server's drag and drop, the pointer drags it onto the page in a
// real web view (xdotool on the test's own display), and the page shows what a paste of the same would
// give: a chip for the file, a chip for the image written into the workspace, the text in the composer.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/conversation/conversation_item/testing/new_conversation_page_fixture.hpp"
#include "app/shell/composition/conversation_item_attachment_commands.hpp"
#include "foundation/concurrency/spawned_task.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/pipe_reader.hpp"
#include "platform/child_process.hpp"

extern char** environ;

namespace wayfern {
namespace {

using namespace std::chrono_literals;

std::vector<std::string> dropTestEnvironment() {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) variables.emplace_back(*entry);
  return variables;
}

class ConversationViewDropPageTest : public testing::NewConversationPageFixture {
 protected:
  // The source's window, away from the page's (800 by 600 at the screen's corner: no window manager).
  static constexpr int sourceX = 1000;
  static constexpr int sourceY = 100;

  std::filesystem::path workspace() const { return directory_.path() / "workspace"; }

  void assembled() override {
    installConversationItemAttachmentCommands(
        {.assembly = assembly_,
         .item = item_,
         .display = gdk_display_get_default(),
         .runtimeHome = std::nullopt,
         .clock = &systemClock_,
         .blocking = &blocking_,
         .startMainTask = [executor = bridge_->mainExecutor()](boost::asio::awaitable<void> task) {
           foundation::spawnTask(executor, std::move(task), "test view drop");
         }});
  }

  // Starts the source offering `words` as `kind`, drags from it onto the middle of the page and lets go;
  // answers how the source saw the drag end.
  std::string drag(const std::string& kind, const std::vector<std::string>& words) {
    std::vector<std::string> arguments{std::to_string(sourceX), std::to_string(sourceY), kind};
    arguments.insert(arguments.end(), words.begin(), words.end());
    auto source = platform::ChildProcess::spawn(foundation::testing::buildPath("STAND_IN_DRAG_SOURCE_PATH"), arguments,
                                                dropTestEnvironment());
    if (!source) return "the drag source did not start";
    foundation::testing::PipeReader said(source->standardOutput());
    if (said.readLine(foundation::testing::kWaitLimit) != "ready") return "the drag source did not show its window";
    auto pointer = platform::ChildProcess::spawn(
        "/usr/bin/xdotool",
        {"mousemove", std::to_string(sourceX + 40), std::to_string(sourceY + 40), "sleep", "0.3", "mousedown", "1",
         "sleep", "0.2", "mousemove", std::to_string(sourceX + 20), std::to_string(sourceY + 60), "sleep", "0.2",
         "mousemove", "600", "300", "sleep", "0.2", "mousemove", "400", "300", "sleep", "0.5", "mouseup", "1"},
        dropTestEnvironment());
    if (!pointer) return "xdotool did not start";
    // The page lives on this main loop while the pointer drags.
    testing::runMainLoopUntil([&] { return pointer->waitForExit(0ms).value_or(std::nullopt).has_value(); }, 30s);
    std::optional<std::string> ended;
    testing::runMainLoopUntil([&] {
      ended = said.readLine(10ms);
      return ended.has_value();
    }, 20s);
    if (ended) return *ended;
    std::string complaints;
    foundation::testing::PipeReader errors(source->standardError());
    while (auto line = errors.readLine(100ms)) complaints += *line + "\n";
    return "the drag never ended; the source said: " + complaints;
  }

  std::string composerChips(std::size_t count) {
    return waitFor("[...document.querySelectorAll('.composer-attachments .attachment-chip')].map((chip) => {"
                   "  const image = chip.querySelector('img');"
                   "  return `${chip.classList.contains('is-image') ? 'image' : 'file'}:${chip.textContent.replace('×', '').trim() || image.alt}:` +"
                   "         `${image.complete && image.naturalWidth > 0 ? 'drawn' : 'missing'}`;"
                   "}).join('|')",
                   [&](const std::string& text) {
                     return !text.empty() && static_cast<std::size_t>(std::ranges::count(text, '|')) + 1 == count &&
                            text.find("missing") == std::string::npos;
                   });
  }
};

TEST_F(ConversationViewDropPageTest, DroppedFilesImagesAndTextBecomeWhatAPasteOfThemWould) {
  std::filesystem::create_directories(workspace());
  const auto notes = directory_.path() / "dragged" / "notes.txt";
  const auto picture = directory_.path() / "dragged" / "harbour.png";
  std::filesystem::create_directories(notes.parent_path());
  foundation::testing::writeTestFile(notes, "the notes\n");
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 96, 64);
  gdk_pixbuf_fill(pixbuf, 0x2f6f5eff);
  ASSERT_TRUE(gdk_pixbuf_save(pixbuf, picture.c_str(), "png", nullptr, nullptr));
  g_object_unref(pixbuf);
  compose();
  start();
  showNewConversation(workspace());
  // A drop before the page's delivery channel exists is refused ("still connecting"): sending becomes
  // possible once it does.
  ASSERT_EQ(waitFor("document.querySelector('.send').disabled", [](const std::string& value) { return value == "false"; }),
            "false");

  // A file manager's file: used where it lies.
  EXPECT_EQ(drag("files", {notes.string()}), "dropped copy");
  EXPECT_EQ(composerChips(1), "file:notes.txt:drawn");

  // An image's bytes: written into the workspace, shown as an image chip.
  EXPECT_EQ(drag("image", {picture.string()}), "dropped copy");
  EXPECT_EQ(composerChips(2), "file:notes.txt:drawn|image:dropped-image.png:drawn");
  ASSERT_TRUE(std::filesystem::exists(workspace() / "dropped-image.png"));
  EXPECT_EQ(foundation::testing::readTestFile(workspace() / "dropped-image.png"), foundation::testing::readTestFile(picture));

  // A short text: in the composer, as pasted text would be.
  EXPECT_EQ(drag("text", {"dropped words"}), "dropped copy");
  EXPECT_EQ(waitFor("document.querySelector('.composer-input').value", [](const std::string& value) { return !value.empty(); }),
            "dropped words");
}

}  // namespace
}  // namespace wayfern
