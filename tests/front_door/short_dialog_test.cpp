// The companion beside a short GTK 3 dialog (zenity's question, 124 px tall) as a person meets it in the
// middle of the screen, at its top and at its bottom edge: the panel is taller than the dialog, its body
// and the whole composer on the screen, the person writes their request in it, and the program they ask
// for answers the dialog, whose output says which button was pressed.
#include <gtest/gtest.h>

#include "tests/front_door/testing/front_door_desktop.hpp"

namespace wayfern::front_door {
namespace {

class ShortDialogThroughTheFrontDoor : public FrontDoorDesktop {
 protected:
  static void SetUpTestSuite() {
    startFrontDoor({{"proceed", R"js(
const w = await windowTitled('Short question');
await w.click(await nodeSaying(w, 'button \u201cProceed'));
emit('Pressed');
)js"}});
  }

  // The dialog's frame put at `y` (from the screen's top), about 124 tall inside its frame; the companion opened
  // beside it and asked.
  void expectTheWholeComposerBesideTheDialogAt(int y, const std::string& shot) {
    // Neither button is the default, so a stray Return presses neither.
    const auto dialog = startApplication("/usr/bin/zenity", {"--question", "--title=Short question", "--text=Go on?", "--switch",
                                                             "--extra-button=Later", "--extra-button=Proceed", "--width=480"});
    ASSERT_TRUE(dialog && dialog->window());
    ASSERT_NO_FATAL_FAILURE(place(dialog->window(), 200, y, 480, 124));
    const int height = server_->frameOf(dialog->window()).value_or(ScreenFrame{}).height;
    ASSERT_TRUE(height > 0 && height <= 130) << "the dialog is " << height << " tall, not about 124";
    ASSERT_NO_FATAL_FAILURE(openTheCompanionBeside(dialog->window()));
    screenshot(shot);

    const auto frame = outerFrameOf(dialog->window());
    const auto panel = server_->frameOf(*companionPanel());
    ASSERT_TRUE(frame && panel);
    // The body lies inside the shadow margins: 16 above, 28 below.
    const int bodyTop = panel->y + 16;
    const int bodyBottom = panel->y + panel->height - 28;
    EXPECT_GT(bodyBottom - bodyTop, frame->height) << "the panel " << *panel << " is no taller than the dialog " << *frame;
    EXPECT_GE(bodyTop, 0) << "the panel's header is above the screen: " << *panel;
    EXPECT_LE(bodyBottom, kScreenHeight) << "the panel's foot is below the screen: " << *panel;
    EXPECT_TRUE(bodyTop < frame->y + frame->height && bodyBottom > frame->y) << "the panel " << *panel << " is not beside the dialog " << *frame;
    const auto composer = composerField(*panel);
    EXPECT_TRUE(composer && composer->second < kScreenHeight) << "the panel " << *panel << " shows no whole composer";

    const std::string answer = ask("Press the question's Proceed button");
    EXPECT_PROGRAM_SUCCEEDED(answer);
    ASSERT_TRUE(dialog->end(20s)) << "the dialog is still open";
    EXPECT_EQ(dialog->output(), "Proceed\n");
  }

  static constexpr int kScreenHeight = 1024;
};

TEST_F(ShortDialogThroughTheFrontDoor, InTheMiddleOfTheScreen) {
  expectTheWholeComposerBesideTheDialogAt(450, "short-dialog-middle.png");
}

TEST_F(ShortDialogThroughTheFrontDoor, AtTheScreensTop) {
  expectTheWholeComposerBesideTheDialogAt(0, "short-dialog-top.png");
}

TEST_F(ShortDialogThroughTheFrontDoor, AtTheScreensBottomEdge) {
  expectTheWholeComposerBesideTheDialogAt(kScreenHeight - 160, "short-dialog-bottom.png");
}

}  // namespace
}  // namespace wayfern::front_door
