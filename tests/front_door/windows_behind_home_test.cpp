// Windows of GTK 3 programs the person opened before the application, each hidden behind the home
// window when they press Open: an editor that draws its own title bar (a header bar, its buttons the
// toolkit's), and a form dialog. The companion opens beside each, and a program the person asks for from
// its panel acts on it; beside a window too narrow for it, the home window says why it opens none.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/front_door/testing/editor_front_door_desktop.hpp"

namespace wayfern::front_door {
namespace {

class WindowsBehindTheHomeWindow : public EditorFrontDoorDesktop {
 protected:
  static void SetUpTestSuite() {
    startFrontDoor({{"write", R"js(
let listed;
for (let attempt = 0; attempt < 50 && !listed; ++attempt) {
  listed = (await computer.listWindows({ emit: false })).windows.find((window) => window.bundleIdentifier === 'org.gnome.gedit');
  if (!listed) await pause(100);
}
const w = computer.getWindow(listed.windowId);
await w.setValue(await nodeSaying(w, 'text area'), 'Written from the companion');
emit('Written');
)js"},
                    {"register", R"js(
const w = await windowTitled('Behind the home window');
const observed = await w.inspect({ emit: false });
await w.setValue(observed.nodes.find((node) => String(node.description).startsWith('text field')), 'gamma');
await w.click(observed.nodes.find((node) => String(node.description).includes('button \u201cOK')));
emit('Registered');
)js"}});
  }

  // `program` started while the application is not running, then the application launched, its home
  // window in front; the program's window is put where the home window covers all of it, `width` wide.
  std::unique_ptr<DebianApplication> startBeforeTheApplication(const std::string& program,
                                                               const std::vector<std::string>& arguments,
                                                               int width = 480) {
    app_->stop();
    auto started = startApplication(program, arguments);
    if (!started || !started->window()) return started;
    app_->launch();
    const auto home = outerFrameOf(app_->homeWindow());
    EXPECT_TRUE(home) << "the home window is not shown";
    if (!home) return started;
    place(started->window(), home->x + 40, home->y + 60, std::min(width, home->width - 80), std::min(420, home->height - 120));
    const auto hidden = outerFrameOf(started->window());
    EXPECT_TRUE(hidden && hidden->x >= home->x && hidden->y >= home->y && hidden->x + hidden->width <= home->x + home->width &&
                hidden->y + hidden->height <= home->y + home->height)
        << "the window at " << hidden.value_or(ScreenFrame{}) << " is not behind the home window at " << *home;
    return started;
  }
};

TEST_F(WindowsBehindTheHomeWindow, AnEditorWithAHeaderBarIsWrittenIn) {
  const auto editor = startBeforeTheApplication("/usr/bin/gedit", {"--standalone"});
  ASSERT_TRUE(editor && editor->window());
  ASSERT_NO_FATAL_FAILURE(openTheCompanionBeside(editor->window()));
  const std::string answer = ask("Please write in the editor");
  EXPECT_PROGRAM_SUCCEEDED(answer);
  expectDocumentText(editor->processID(), "Written from the companion");
}

TEST_F(WindowsBehindTheHomeWindow, AFormDialogIsFilledIn) {
  const auto form = startBeforeTheApplication(
      "/usr/bin/zenity", {"--forms", "--title=Behind the home window", "--text=Register", "--add-entry=Name"});
  ASSERT_TRUE(form && form->window());
  ASSERT_NO_FATAL_FAILURE(openTheCompanionBeside(form->window()));
  const std::string answer = ask("Please register me in the form");
  EXPECT_PROGRAM_SUCCEEDED(answer);
  ASSERT_TRUE(form->end(20s)) << "the form is still open";
  EXPECT_EQ(form->output(), "gamma\n");
}

// The companion needs 320 pixels beside it; the home window says so of a narrower window.
TEST_F(WindowsBehindTheHomeWindow, OpenBesideAWindowTooNarrowSaysWhy) {
  const auto narrow = startBeforeTheApplication("/usr/bin/xlogo", {}, 280);
  ASSERT_TRUE(narrow && narrow->window());
  const std::string why =
      "The window in front is too narrow to work beside. Make it at least 320 pixels wide, then press Open Corvane "
      "Talvo again.";
  ASSERT_TRUE(clickAccessible(app_->homeWindow(), "push button", "Open Corvane Talvo"));
  EXPECT_TRUE(wayfern::testing::pumpUntil([&] { return !accessibleFacts(app_->processID(), "label", why).empty(); }))
      << "the home window does not say why no companion opened";
  EXPECT_FALSE(companionPanel()) << "a companion opened";
  screenshot("narrow-window-open.png");
}

}  // namespace
}  // namespace wayfern::front_door
