// zenity's dialogs, GTK 3 windows of another application, answered by a program the person asks for
// from the companion opened beside them; what the dialog prints says which button was pressed.
#include <gtest/gtest.h>

#include "tests/front_door/testing/front_door_desktop.hpp"

namespace wayfern::front_door {
namespace {

class DialogsThroughTheFrontDoor : public FrontDoorDesktop {
 protected:
  static void SetUpTestSuite() {
    startFrontDoor({{"proceed", R"js(
const w = await windowTitled('Front door question');
const button = await nodeSaying(w, 'button \u201cProceed');
await w.click(button);
emit('Pressed: ' + button.description);
)js"}});
  }
};

TEST_F(DialogsThroughTheFrontDoor, AQuestionsButtonPressedByAProgramFromTheCompanion) {
  // Neither button is the default, so a stray Return presses neither.
  const auto dialog = startApplication("/usr/bin/zenity", {"--question", "--title=Front door question", "--text=Go on?", "--switch",
                                                           "--extra-button=Later", "--extra-button=Proceed", "--width=480",
                                                           "--height=520"});
  ASSERT_TRUE(dialog && dialog->window());
  ASSERT_NO_FATAL_FAILURE(place(dialog->window(), 760, 240, 480, 520));
  ASSERT_NO_FATAL_FAILURE(openTheCompanionBeside(dialog->window()));
  const std::string answer = ask("Press the question's Proceed button");
  EXPECT_PROGRAM_SUCCEEDED(answer);
  ASSERT_TRUE(dialog->end(20s)) << "the dialog is still open";
  EXPECT_EQ(dialog->output(), "Proceed\n");
}

}  // namespace
}  // namespace wayfern::front_door
