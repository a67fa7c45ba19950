// A GTK 3 combo box of another application's dialog, reached through the application (computer.getApp),
// as a program the person asks for from the companion beside it: a press opens its popup, which then
// holds the keyboard and reads as the application's active window; the calls after it still go to the
// dialog, which reads the popup's items, and one of them is picked. What the form prints says which item
// it holds chosen.
#include <gtest/gtest.h>

#include "tests/front_door/testing/front_door_desktop.hpp"

namespace wayfern::front_door {
namespace {

class ComboPopupThroughTheFrontDoor : public FrontDoorDesktop {
 protected:
  static void SetUpTestSuite() {
    startFrontDoor({{"cherry", R"js(
const listed = (await computer.listWindows({ emit: false })).windows.find((window) => window.title === 'Front door fruit');
if (!listed) throw new Error('The form is not listed.');
const form = await computer.getApp(listed.bundleIdentifier, { observe: false });
await form.click(await nodeSaying(form, 'combo box'));
const open = await form.inspect({ emit: false });
if (form.windowId !== listed.windowId) throw new Error('The calls moved to window ' + form.windowId + ', not the form ' + listed.windowId + '.');
const items = open.nodes.filter((node) => String(node.description).startsWith('menu item'));
const names = items.map((node) => String(node.description).split('\u201c')[1]?.split('\u201d')[0]);
if (names.join('|') !== 'apple|banana|cherry') throw new Error('The open popup shows ' + JSON.stringify(names) + '.');
await form.click(items[2]);
await form.click(await nodeSaying(form, 'button \u201cOK'));
emit('Chose cherry');
)js"}});
  }
};

TEST_F(ComboPopupThroughTheFrontDoor, AnItemOfTheOpenPopupPickedThroughTheApplication) {
  const auto form = startApplication("/usr/bin/zenity", {"--forms", "--title=Front door fruit", "--text=Pick a fruit", "--add-combo=Fruit",
                                                         "--combo-values=apple|banana|cherry", "--width=480", "--height=360"});
  ASSERT_TRUE(form && form->window());
  ASSERT_NO_FATAL_FAILURE(place(form->window(), 760, 240, 480, 360));
  ASSERT_NO_FATAL_FAILURE(openTheCompanionBeside(form->window()));
  const std::string answer = ask("Choose cherry in the form's open list and confirm it");
  EXPECT_PROGRAM_SUCCEEDED(answer);
  ASSERT_TRUE(form->end(20s)) << "the form is still open";
  EXPECT_EQ(form->output(), "cherry\n");
}

}  // namespace
}  // namespace wayfern::front_door
