// A GTK 3 file chooser that an editor's menu item opens, driven by a program the person asks for from
// the companion beside the editor: the chooser reads, and the keys typed into its name field save the
// document where they say. The saved file's bytes tell.
#include <gtest/gtest.h>

#include "tests/front_door/testing/front_door_desktop.hpp"

namespace wayfern::front_door {
namespace {

class FileChooserThroughTheFrontDoor : public FrontDoorDesktop {
 protected:
  static void SetUpTestSuite() {
    folder_ = new foundation::testing::TemporaryDirectory();
    const auto quoted = [](const std::filesystem::path& path) { return foundation::writeJson(foundation::Json(path.string())).value(); };
    const auto saved = quoted(folder_->path() / "chosen name.txt");
    // Mousepad's title names the document by its whole path.
    startFrontDoor({{"elsewhere", "const editor = await windowTitled(" + quoted(folder_->path() / "draft.txt") + " + ' - Mousepad');\n" +
                                      R"js(

await editor.click(await nodeSaying(editor, 'File menu'), { delivery: 'foreground' });
await editor.click(await nodeSaying(editor, 'Save As...'));
const chooser = await windowTitled('Save As');
await nodeSaying(chooser, 'text field');
await chooser.pressKey('ctrl+a', { delivery: 'foreground' });
await chooser.typeText()js" + saved + R"js(, { delivery: 'foreground' });
await chooser.pressKey('Return', { delivery: 'foreground' });
emit('Saved');
)js"}});
  }
  static void TearDownTestSuite() {
    FrontDoorDesktop::TearDownTestSuite();
    delete folder_;
    folder_ = nullptr;
  }

  static foundation::testing::TemporaryDirectory* folder_;
};

foundation::testing::TemporaryDirectory* FileChooserThroughTheFrontDoor::folder_ = nullptr;

TEST_F(FileChooserThroughTheFrontDoor, TheDocumentIsSavedWhereTheKeysTypedIntoTheChooserSay) {
  constexpr std::string_view kDocument = "Saved through the front door\n";
  const auto draft = folder_->path() / "draft.txt";
  foundation::testing::writeTestFile(draft, kDocument);
  const auto editor = startApplication("/usr/bin/mousepad", {"--disable-server", draft.string()});
  ASSERT_TRUE(editor && editor->window());
  ASSERT_NO_FATAL_FAILURE(place(editor->window(), 700, 120, 560, 700));
  ASSERT_NO_FATAL_FAILURE(openTheCompanionBeside(editor->window()));
  const std::string answer = ask("Please save my draft elsewhere");
  EXPECT_PROGRAM_SUCCEEDED(answer);
  const auto saved = folder_->path() / "chosen name.txt";
  std::string bytes;
  EXPECT_TRUE(wayfern::testing::pumpUntil([&] {
    bytes = std::filesystem::exists(saved) ? foundation::testing::readTestFile(saved) : std::string();
    return bytes == kDocument;
  }, 20s)) << "the saved file holds \"" << bytes << "\"";
}

}  // namespace
}  // namespace wayfern::front_door
