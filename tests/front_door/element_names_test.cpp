// What the elements of applications the companion has not met are called in a program's inspect: every
// role by its word, never the client's "AX" name, and no class name that GTK 4 and libadwaita give
// unnamed widgets (a GTK 4 text editor); GTK 3 dialogs' fields by their labels, which a program finds
// them by and fills: what the dialog prints says they took.
#include <gtest/gtest.h>

#include "tests/front_door/testing/front_door_desktop.hpp"

namespace wayfern::front_door {
namespace {

class ElementNamesThroughTheFrontDoor : public FrontDoorDesktop {
 protected:
  static void SetUpTestSuite() {
    startFrontDoor({{"editor", R"js(
let listed;
for (let attempt = 0; attempt < 50 && !listed; ++attempt) {
  listed = (await computer.listWindows({ emit: false })).windows.find((window) => window.bundleIdentifier === 'org.gnome.TextEditor');
  if (!listed) await pause(100);
}
const w = computer.getWindow(listed.windowId);
await nodeSaying(w, 'scroll bar');
const descriptions = (await w.inspect({ emit: false })).nodes.map((node) => String(node.description));
const unread = descriptions.filter((text) => /\bAX[A-Z]|\b(Gtk|Gdk|Adw|Hdy)[A-Z]|\bGjs_/.test(text));
emit('Read ' + descriptions.length + ' elements, ' + unread.length + ' unread: ' + unread.join(' / '));
)js"},
                    {"book", R"js(
const w = await windowTitled('Front door booking');
await w.setValue(await nodeSaying(w, 'text field \u201cOrganiser'), 'Mira');
await w.setValue(await nodeSaying(w, 'text field \u201cPlace'), 'Harbour');
await w.click(await nodeSaying(w, 'button \u201cOK'));
emit('Booked');
)js"},
                    {"sign", R"js(
const w = await windowTitled('Front door sign-in');
await w.setValue(await nodeSaying(w, 'text field \u201cUsername:'), 'mira');
await nodeSaying(w, 'secure text field \u201cPassword:');
await w.click(await nodeSaying(w, 'button \u201cOK'));
emit('Signed in');
)js"},
                    {"name", R"js(
const w = await windowTitled('Front door organiser');
await w.setValue(await nodeSaying(w, 'text field \u201cOrganiser'), 'Mira');
await w.click(await nodeSaying(w, 'button \u201cOK'));
emit('Named');
)js"}});
  }
};

TEST_F(ElementNamesThroughTheFrontDoor, AGtk4ApplicationsElementsReadByTheirWordsWithoutClassNames) {
  const auto editor = startApplication("/usr/bin/gnome-text-editor", {"--standalone"});
  ASSERT_TRUE(editor && editor->window());
  ASSERT_NO_FATAL_FAILURE(place(editor->window(), 700, 200, 560, 520));
  ASSERT_NO_FATAL_FAILURE(openTheCompanionBeside(editor->window()));
  const std::string answer = ask("Please read the editor window");
  EXPECT_PROGRAM_SUCCEEDED(answer);
  EXPECT_NE(answer.find(" 0 unread: "), std::string::npos) << answer;
  EXPECT_EQ(answer.find("Read 0 elements"), std::string::npos) << answer;
}

// zenity's forms give their entries no name and no relation to their labels: each is named by the label
// beside it.
TEST_F(ElementNamesThroughTheFrontDoor, AFormsFieldsAreFoundByTheirLabelsAndFilled) {
  const auto form = startApplication("/usr/bin/zenity", {"--forms", "--title=Front door booking", "--text=Book a room",
                                                         "--add-entry=Organiser", "--add-entry=Place", "--width=480",
                                                         "--height=520"});
  ASSERT_TRUE(form && form->window());
  ASSERT_NO_FATAL_FAILURE(place(form->window(), 760, 240, 480, 520));
  ASSERT_NO_FATAL_FAILURE(openTheCompanionBeside(form->window()));
  const std::string answer = ask("Please book the room in the form");
  EXPECT_PROGRAM_SUCCEEDED(answer);
  ASSERT_TRUE(form->end(20s)) << "the form is still open";
  EXPECT_EQ(form->output(), "Mira|Harbour\n");
}

// Fields named by labels elsewhere: zenity's entry dialog relates its entry to its label (LABELLED_BY);
// its sign-in dialog sets a column of labels beside a column of fields (a password takes no value
// written: its field is only found).
TEST_F(ElementNamesThroughTheFrontDoor, AnEntryIsFoundByTheLabelThatLabelsIt) {
  const auto dialog = startApplication("/usr/bin/zenity", {"--entry", "--title=Front door organiser", "--text=Organiser",
                                                           "--width=480", "--height=320"});
  ASSERT_TRUE(dialog && dialog->window());
  ASSERT_NO_FATAL_FAILURE(place(dialog->window(), 760, 240, 480, 320));
  ASSERT_NO_FATAL_FAILURE(openTheCompanionBeside(dialog->window()));
  const std::string answer = ask("Please name the organiser");
  EXPECT_PROGRAM_SUCCEEDED(answer);
  ASSERT_TRUE(dialog->end(20s)) << "the dialog is still open";
  EXPECT_EQ(dialog->output(), "Mira\n");
}

TEST_F(ElementNamesThroughTheFrontDoor, FieldsBesideAColumnOfLabelsAreFoundByThem) {
  const auto dialog = startApplication("/usr/bin/zenity", {"--password", "--username", "--title=Front door sign-in",
                                                           "--width=480", "--height=320"});
  ASSERT_TRUE(dialog && dialog->window());
  ASSERT_NO_FATAL_FAILURE(place(dialog->window(), 760, 240, 480, 320));
  ASSERT_NO_FATAL_FAILURE(openTheCompanionBeside(dialog->window()));
  const std::string answer = ask("Please sign in with the dialog");
  EXPECT_PROGRAM_SUCCEEDED(answer);
  ASSERT_TRUE(dialog->end(20s)) << "the dialog is still open";
  EXPECT_EQ(dialog->output(), "mira|\n");
}

}  // namespace
}  // namespace wayfern::front_door
