// Controls of GTK 3 windows of another application clicked by a program the person asks for from the
// companion beside them: a combo box whose press opens a menu, and an item of that menu; what the form
// prints says which item it holds chosen.
#include <gtest/gtest.h>

#include "tests/front_door/testing/front_door_desktop.hpp"

namespace wayfern::front_door {
namespace {

class ElementActionsThroughTheFrontDoor : public FrontDoorDesktop {
 protected:
  static void SetUpTestSuite() {
    startFrontDoor({{"banana", R"js(
const w = await windowTitled('Front door fruit');
await w.click(await nodeSaying(w, 'combo box'));
await w.click(await nodeSaying(w, 'menu item \u201cbanana'));
await w.click(await nodeSaying(w, 'button \u201cOK'));
emit('Chose banana');
)js"}});
  }
};

TEST_F(ElementActionsThroughTheFrontDoor, AComboBoxItemChosenByAProgramFromTheCompanion) {
  const auto form = startApplication("/usr/bin/zenity", {"--forms", "--title=Front door fruit", "--text=Pick a fruit", "--add-combo=Fruit",
                                                         "--combo-values=apple|banana|cherry", "--width=480", "--height=360"});
  ASSERT_TRUE(form && form->window());
  ASSERT_NO_FATAL_FAILURE(place(form->window(), 760, 240, 480, 360));
  ASSERT_NO_FATAL_FAILURE(openTheCompanionBeside(form->window()));
  const std::string answer = ask("Choose banana in the form and confirm it");
  EXPECT_PROGRAM_SUCCEEDED(answer);
  ASSERT_TRUE(form->end(20s)) << "the form is still open";
  EXPECT_EQ(form->output(), "banana\n");
}

}  // namespace
}  // namespace wayfern::front_door
