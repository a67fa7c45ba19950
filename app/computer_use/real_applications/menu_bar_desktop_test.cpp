// A program's clicks on the menu bar of a Debian GTK 3 editor behind the person's window: a default
// click on a menu of the menu bar (File, Edit, View), by the element or by its point in the window, brings the
// editor forward and opens the menu, and the click on the item chosen then does what the item does.
// Each is checked by what the editor did: its file dialog open, its text selected, its window full screen.
#include <fstream>

#include "app/computer_use/real_applications/testing/background_delivery_fixture.hpp"
#include "foundation/testing/eventually.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;

class MenuBarOnTheDesktopTest : public BackgroundDeliveryOnTheDesktopTest {
 public:
  RealApplicationWindow launchEditor() {
    const auto file = temporary_.path() / "notes.txt";
    std::ofstream(file) << "Notes for the menu bar\n";
    return launch("/usr/bin/mousepad", {"--disable-server", file.string()});
  }

  // Whether the editor shows a window titled `title` besides its main window.
  bool showsWindowTitled(const RealApplicationWindow& editor, const std::string& title) {
    const auto records = MacOSComputerWindowRecord::listWindows(*desktop_, editor.processID, false);
    if (!records) return false;
    return std::ranges::any_of(*records, [&](const auto& record) { return record.isOnScreen && record.title == title; });
  }

  // The document's selected text, as the editor tells it.
  std::string selectedText(const RealApplicationWindow& editor) {
    const auto document = firstOfRole(editor, "AXTextArea");
    if (!document) return {};
    const auto selected = client_->copyAttributeValue(*document, "AXSelectedText");
    const auto* text = selected ? selected->as<std::string>() : nullptr;
    return text != nullptr ? *text : std::string();
  }

  // Whether the editor's window covers the whole screen, as its View > Fullscreen setting puts it.
  bool fillsTheScreen(const RealApplicationWindow& editor) {
    const auto frame = listedFrame(editor.windowID);
    const auto screens = desktop_->screens();
    return frame && !screens.empty() && frame->width >= screens.front().frame.width && frame->height >= screens.front().frame.height;
  }

  // A program that clicks the menu at `menuPoint` ("[x, y]" in the window), or the node whose
  // description starts with `menu` in a fresh inspection when there is none, and then the node whose
  // description starts with `item` (an item of the open menu, a window of its own); it emits "outcome"
  // with "done" or the failure's code.
  std::string choose(const RealApplicationWindow& editor, const std::string& menu, const std::optional<std::string>& menuPoint,
                     const std::string& item) {
    const auto quoted = [](const std::string& text) { return foundation::writeJson(foundation::Json(text)).value_or("''"); };
    const auto answer = programOn(
        editor,
        "const find = async (start) => (await w.inspect({ emit: false })).nodes.find((node) => String(node.description).startsWith(start));\n"
        "try {\n"
        "  await w.click(" + menuPoint.value_or("await find(" + quoted(menu) + ")") + ");\n"
        "  await w.click(await find(" + quoted(item) + "));\n"
        "  emit('outcome \"done\"');\n"
        "} catch (error) { emit('outcome ' + JSON.stringify(String(error.code ?? error.message ?? error))); }\n");
    const auto outcome = emitted(answer, "outcome");
    return outcome.ifString() != nullptr ? *outcome.ifString() : "no outcome: " + joined(answer);
  }
};

TEST_F(MenuBarOnTheDesktopTest, AMenuBarItemChosenBehindThePersonsWindowDoesWhatItDoes) {
  // What the item changes: it holds once before, and the other way once chosen. The menu is clicked as
  // the element, or at its middle in the window.
  struct Case {
    std::string menu;
    bool byPoint = false;
    std::string item;
    std::function<bool(MenuBarOnTheDesktopTest&, const RealApplicationWindow&)> state;
    std::string what;
  };
  const std::vector<Case> cases = {
      {"File", false, "menu item \u201COpen",
       [](auto& test, const auto& editor) { return test.showsWindowTitled(editor, "Open File"); }, "the file dialog is open"},
      {"Edit", true, "menu item \u201CSelect All",
       [](auto& test, const auto& editor) { return !test.selectedText(editor).empty(); }, "the document's text is selected"},
      {"View", false, "menu item \u201CFullscreen",
       [](auto& test, const auto& editor) { return test.fillsTheScreen(editor); }, "the editor fills the screen"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.menu + (testCase.byPoint ? " at its point > " : " > ") + testCase.item);
    const auto editor = launchEditor();
    ASSERT_FALSE(HasFatalFailure());
    const bool before = testCase.state(*this, editor);
    std::optional<std::string> point;
    if (testCase.byPoint) {
      const auto menu = named(editor, "AXMenu", testCase.menu);
      ASSERT_TRUE(menu) << "no menu " << testCase.menu;
      point = windowPointOf(editor, *menu);
    }
    personInFront();
    ASSERT_FALSE(HasFatalFailure());

    EXPECT_EQ(choose(editor, "menu \u201C" + testCase.menu, point, testCase.item), "done");
    EXPECT_TRUE(posted_.runUntil([&] { return testCase.state(*this, editor) != before; }, kWaitLimit))
        << "still " << (before ? "" : "not ") << "so: " << testCase.what;
  }
}

}  // namespace
}  // namespace wayfern
