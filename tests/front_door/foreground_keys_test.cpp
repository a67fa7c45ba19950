// Keys a program types in the foreground into another application's dialog while the person's companion
// came from New Task beside the home window: no window of ours takes the front or the keyboard while a
// batch of keys goes (the panel becoming key again after one batch brings the home window, its target,
// forward), so the dialog's field holds the whole text, and the panel has the keyboard back afterwards.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/front_door/testing/editor_front_door_desktop.hpp"

namespace wayfern::front_door {
namespace {

// Typed as one batch of keys, each key an action of its own (each gives the keyboard back to the panel).
constexpr std::string_view kKeys = "p e a r space a n d space a p p l e";
constexpr std::string_view kWords = "pear and apple";

class ForegroundKeysThroughTheFrontDoor : public EditorFrontDoorDesktop {
 protected:
  static void SetUpTestSuite() {
    startFrontDoor({{"search", "const w = await windowTitled('Find and Replace');\n"
                               "await w.pressKey('" + std::string(kKeys) + "', { delivery: 'foreground' });\n"
                               "emit('Typed');\n"}});
  }
};

// The person opened the dialog (Search > Find and Replace, Ctrl+R) before asking.
TEST_F(ForegroundKeysThroughTheFrontDoor, BatchesOfKeysIntoAFindAndReplaceDialogArriveWholeAndThePanelHasTheKeyboardAfter) {
  const auto file = app_->folder() / "fruit.txt";
  foundation::testing::writeTestFile(file, "apple two pear\n");
  const auto editor = startApplication("/usr/bin/mousepad", {"--disable-server", file.string()});
  ASSERT_TRUE(editor && editor->window());
  ASSERT_NO_FATAL_FAILURE(place(editor->window(), 700, 120, 560, 600));
  const std::uint32_t dialog = openFindAndReplace(*editor);
  ASSERT_NE(dialog, 0u) << "no find and replace dialog came to the front";
  ASSERT_NO_FATAL_FAILURE(place(dialog, 760, 240, 480, 420));

  // New Task in the home window: no companion follows it, so the panel opens beside it.
  const std::uint32_t home = app_->homeWindow();
  ASSERT_NE(home, 0u) << "the home window is not shown";
  ASSERT_NO_FATAL_FAILURE(place(home, 0, 40, 700, 875));
  ASSERT_NO_FATAL_FAILURE(activate(home));
  ASSERT_TRUE(pressKeys("ctrl+n"));
  std::optional<ScreenFrame> panel;
  const bool beside = wayfern::testing::pumpUntil([&] { return panelBeside(home, &panel) && bodyShowsPage(*panel); });
  if (!beside) screenshot("foreground-keys-no-companion.png");
  ASSERT_TRUE(beside) << "no companion beside the home window: panel " << panel.value_or(ScreenFrame{});

  const std::string answer = ask("Please search the document for the words");
  EXPECT_PROGRAM_SUCCEEDED(answer);
  EXPECT_EQ(answer.find("inputTargetChanged"), std::string::npos) << "a batch of keys stopped on the way: " << answer;
  const std::string typed(kWords);
  std::vector<std::string> texts;
  const bool arrived = wayfern::testing::pumpUntil([&] {
    texts.clear();
    for (const auto& field : accessibleFacts(editor->processID(), "text")) {
      if (const auto* text = field.findString("text")) texts.push_back(*text);
    }
    return std::ranges::find(texts, typed) != texts.end();
  }, 20s);
  std::string held;
  for (const auto& text : texts) held += " \"" + text + "\"";
  EXPECT_TRUE(arrived) << "no field of mousepad holds the typed text; they hold:" << held;

  const auto companion = companionPanel();
  ASSERT_TRUE(companion) << "the companion went away";
  const bool keyboardBack = wayfern::testing::pumpUntil([&] { return server_->inputFocus() == *companion; });
  if (!keyboardBack) screenshot("foreground-keys-keyboard-elsewhere.png");
  EXPECT_TRUE(keyboardBack) << "the keyboard is with " << server_->inputFocus() << ", not the companion's panel " << *companion;
}

}  // namespace
}  // namespace wayfern::front_door
