// A GTK 3 file chooser opened from an editor's menu by the menu item's own action, the person's window
// in front: the dialog reads, and keys typed into it save the document where they say.
#include <fstream>
#include <sstream>

#include "app/computer_use/real_applications/testing/background_delivery_fixture.hpp"

namespace wayfern {
namespace {

class FileChooserOnTheDesktopTest : public BackgroundDeliveryOnTheDesktopTest {
 protected:
  // The window of `application` titled `title`, once it shows.
  std::optional<RealApplicationWindow> windowTitled(const RealApplicationWindow& application, const std::string& title) {
    std::optional<RealApplicationWindow> found;
    posted_.runUntil([&] {
      const auto records = MacOSComputerWindowRecord::listWindows(*desktop_, application.processID, false);
      for (const auto& record : records.value_or(std::vector<MacOSComputerWindowRecord>{})) {
        if (record.isOnScreen && record.title == title) {
          found = RealApplicationWindow{application.processID, record.windowID, title, {}};
        }
      }
      return found.has_value();
    }, std::chrono::seconds(10));
    return found;
  }

  static std::string bytesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
};

// The item's action runs the dialog inside the editor's handling of that action: made on the
// editor's only connection to the accessibility bus, it left the editor answering nobody until the
// dialog closed (the dialog's inspect failed `accessibilityReadFailed`, "windows") and its keys
// unread.
TEST_F(FileChooserOnTheDesktopTest, SavesTheDocumentThroughTheChooserItsMenuOpened) {
  constexpr std::string_view kDocument = "Saved through the chooser\n";
  const auto saved = temporary_.path() / "chosen name.txt";
  const auto editor = launch("/usr/bin/mousepad");
  ASSERT_FALSE(HasFatalFailure());
  const auto area = firstOfRole(editor);
  ASSERT_TRUE(area) << "the editor shows no text area";
  ASSERT_TRUE(client_->setAttributeValue(*area, "AXValue", platform::AccessibilityValue::string(std::string(kDocument))));
  personInFront();
  ASSERT_FALSE(HasFatalFailure());

  const auto opened = programOn(editor,
                                "const find = (observed, part) => observed.nodes.find((node) => String(node.description).includes(part));\n"
                                "await w.click(find(await w.inspect({ emit: false }), 'File menu'), { delivery: 'foreground' });\n"
                                "await w.click(find(await w.inspect({ emit: false }), 'Save As...'));\n"
                                "emit('opened \"yes\"');\n");
  ASSERT_EQ(emittedText(opened, "opened"), "\"yes\"") << joined(opened);
  const auto chooser = windowTitled(editor, "Save As");
  ASSERT_TRUE(chooser) << "no Save As window showed";

  const auto named = programOn(*chooser,
                               "const observed = await w.inspect({ emit: false });\n"
                               "emit('fields ' + observed.nodes.filter((node) => String(node.description).startsWith('text field')).length);\n"
                               "await w.pressKey('ctrl+a', { delivery: 'foreground' });\n"
                               "await w.typeText(" + foundation::writeJson(saved.string()).value() + ", { delivery: 'foreground' });\n"
                               "await w.pressKey('Return', { delivery: 'foreground' });\n");
  EXPECT_EQ(emittedText(named, "fields"), "1") << joined(named);
  // The chooser saves once the editor has handled its answer, which a loaded machine takes its time over.
  EXPECT_TRUE(posted_.runUntil([&] { return bytesOf(saved) == kDocument; }, std::chrono::seconds(30)))
      << "the file holds \"" << bytesOf(saved) << "\"\n" << joined(named);
}

}  // namespace
}  // namespace wayfern
