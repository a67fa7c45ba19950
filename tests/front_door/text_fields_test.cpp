// Text fields behind the companion, written by a program the person asks for from its panel: a GTK 3
// form's entries and combo box, the entries inside the combo boxes of a GTK 3 editor's find and replace
// dialog, and a GTK 4 editor's document. The values go in without the fields' focus, which would take the person's keyboard
// from the panel; what the form prints and the document the replacement changed say they took.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/front_door/testing/editor_front_door_desktop.hpp"

namespace wayfern::front_door {
namespace {

class TextFieldsThroughTheFrontDoor : public EditorFrontDoorDesktop {
 protected:
  static void SetUpTestSuite() {
    startFrontDoor({{"register", R"js(
const w = await windowTitled('Front door form');
const observed = await w.inspect({ emit: false });
const all = (start) => observed.nodes.filter((node) => String(node.description).startsWith(start));
await w.setValue(all('text field')[0], 'alpha');
await w.setValue(all('text field')[1], 'beta');
await w.setValue(all('combo box')[0], 'b');
await w.click(observed.nodes.find((node) => String(node.description).includes('button \u201cOK')));
emit('Registered');
)js"},
                    {"replace", R"js(
const w = await windowTitled('Find and Replace');
const fields = (await w.inspect({ emit: false })).nodes.filter((node) => String(node.description).startsWith('text field'));
await w.setValue(fields[0], 'two');
await w.setValue(fields[1], 'three');
await nodeSaying(w, '1 occurrence');
await w.click(await nodeSaying(w, 'button \u201cReplace\u201d'));
emit('Replaced');
)js"},
                    {"write", R"js(
let listed;
for (let attempt = 0; attempt < 50 && !listed; ++attempt) {
  listed = (await computer.listWindows({ emit: false })).windows.find((window) => window.bundleIdentifier === 'org.gnome.TextEditor');
  if (!listed) await pause(100);
}
const w = computer.getWindow(listed.windowId);
await w.setValue(await nodeSaying(w, 'text area'), 'Written from the companion');
emit('Written');
)js"}});
  }
};

// GTK 3 lists the form's entries last to first: the two are told apart by what the form prints.
TEST_F(TextFieldsThroughTheFrontDoor, AFormsEntriesAndComboBoxTakeTheirValues) {
  const auto form = startApplication("/usr/bin/zenity", {"--forms", "--title=Front door form", "--text=Register",
                                                         "--add-entry=First", "--add-entry=Second", "--add-combo=Pick",
                                                         "--combo-values=a|b|c", "--width=480", "--height=520"});
  ASSERT_TRUE(form && form->window());
  ASSERT_NO_FATAL_FAILURE(place(form->window(), 760, 240, 480, 520));
  ASSERT_NO_FATAL_FAILURE(openTheCompanionBeside(form->window()));
  const std::string answer = ask("Please register me in the form");
  EXPECT_PROGRAM_SUCCEEDED(answer);
  ASSERT_TRUE(form->end(20s)) << "the form is still open";
  const auto output = form->output();
  std::vector<std::string> values;
  for (std::size_t at = 0; at < output.size();) {
    const auto end = std::min(output.find_first_of("|\n", at), output.size());
    values.push_back(output.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(values.size(), 3u) << output;
  std::sort(values.begin(), values.begin() + 2);
  EXPECT_EQ(values, (std::vector<std::string>{"alpha", "beta", "b"})) << output;
}

// The person has the dialog open (Ctrl+R in mousepad) when they ask.
TEST_F(TextFieldsThroughTheFrontDoor, AFindAndReplaceDialogsComboEntriesTakeTheWords) {
  const auto file = app_->folder() / "words.txt";
  foundation::testing::writeTestFile(file, "apple two pear\n");
  const auto editor = startApplication("/usr/bin/mousepad", {"--disable-server", file.string()});
  ASSERT_TRUE(editor && editor->window());
  const std::uint32_t dialog = openFindAndReplace(*editor);
  ASSERT_NE(dialog, 0u) << "no find and replace dialog came to the front";
  ASSERT_NO_FATAL_FAILURE(place(dialog, 760, 200, 480, 420));
  ASSERT_NO_FATAL_FAILURE(openTheCompanionBeside(dialog));
  const std::string answer = ask("Please replace the word in the document");
  EXPECT_PROGRAM_SUCCEEDED(answer);
  expectDocumentText(editor->processID(), "apple three pear\n");
}

// GTK 4 lets nobody move its focus: the text goes in through the document's own text interface.
TEST_F(TextFieldsThroughTheFrontDoor, AGtk4EditorsDocumentTakesTheText) {
  const auto editor = startApplication("/usr/bin/gnome-text-editor", {"--standalone"});
  ASSERT_TRUE(editor && editor->window());
  ASSERT_NO_FATAL_FAILURE(place(editor->window(), 700, 200, 560, 520));
  ASSERT_NO_FATAL_FAILURE(openTheCompanionBeside(editor->window()));
  const std::string answer = ask("Please write in the editor");
  EXPECT_PROGRAM_SUCCEEDED(answer);
  expectDocumentText(editor->processID(), "Written from the companion");
}

}  // namespace
}  // namespace wayfern::front_door
