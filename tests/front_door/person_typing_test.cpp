// The person types in the companion's composer while the program they asked for clicks in mousepad's
// document in the foreground: the program's clicks wait for the person to pause, each gives the keyboard
// back to the companion, and every character the person typed stays in the composer (they send it
// afterwards, and the runtime receives it whole) while mousepad's document stays as it was. And a person
// who types and sends at once, round after round, has every word sent as typed.
#include <gtest/gtest.h>

#include "tests/front_door/testing/front_door_desktop.hpp"

namespace wayfern::front_door {
namespace {

class PersonTypingThroughTheFrontDoor : public FrontDoorDesktop {
 protected:
  // The clicks begin while the person types (they start right after their request went).
  static void SetUpTestSuite() {
    startFrontDoor({{"clicking", R"js(
const w = await windowTitled('Untitled 1 - Mousepad');
await pause(1000);
for (let click = 0; click < 4; ++click) {
  await w.click([200, 300], { delivery: 'foreground' });
  await pause(300);
}
emit('Clicked four times');
)js"}});
  }

  // Where a person clicks the companion's Send button: at the start of the composer box's bottom row, read
  // upwards from the panel's bottom edge to the box's white (as `composerField`).
  std::optional<std::pair<int, int>> composerSendButton(const ScreenFrame& panel) const {
    const wayfern::testing::ScreenPixels screen(*session_);
    for (int y = panel.y + panel.height - 1; y > panel.y + 90; --y) {
      const auto pixel = screen.at(panel.x + 16 + 300, y);
      if (pixel && *pixel == 0xffffff) return std::pair{panel.x + 64, y - 24};
    }
    return std::nullopt;
  }
  // `text` typed with no pause between the keys, then at once Return, or a click at `send`.
  bool typeAndSendAtOnce(const std::string& text, const std::optional<std::pair<int, int>>& send = std::nullopt) const {
    const std::string then = send ? "exec /usr/bin/xdotool mousemove " + std::to_string(send->first) + " " +
                                        std::to_string(send->second) + " click 1"
                                  : "exec /usr/bin/xdotool key Return";
    return wayfern::testing::runOnDesktop(*session_, "/bin/sh",
                                          {"-c", "/usr/bin/xdotool type --delay 0 \"$1\" && " + then, "sh", text});
  }
};

TEST_F(PersonTypingThroughTheFrontDoor, WhatThePersonTypesWhileAProgramClicksStaysInTheComposer) {
  const auto editor = startApplication("/usr/bin/mousepad", {"--disable-server"});
  ASSERT_TRUE(editor && editor->window());
  ASSERT_NO_FATAL_FAILURE(place(editor->window(), 700, 120, 560, 700));
  ASSERT_NO_FATAL_FAILURE(openTheCompanionBeside(editor->window()));
  const std::size_t before = received().size();
  ASSERT_TRUE(send("Go on clicking in the editor", Composer::clicked));
  // The person writes their next message meanwhile, at a person's pace.
  ASSERT_TRUE(wayfern::testing::runOnDesktop(*session_, "/usr/bin/xdotool", {"type", "--delay", "110", "abc while clicking"}));
  const std::string answer = toolAnswerAfter(before);
  EXPECT_PROGRAM_SUCCEEDED(answer);

  const std::size_t sent = received().size();
  ASSERT_TRUE(pressKeys("Return"));
  EXPECT_TRUE(wayfern::testing::pumpUntil([&] { return received().find("abc while clicking", sent) != std::string::npos; }))
      << "the runtime never received the person's whole message";
  const auto document = accessibleFacts(editor->processID(), "text");
  ASSERT_FALSE(document.empty()) << "mousepad shows no document";
  EXPECT_EQ(document.front().findString("text") ? *document.front().findString("text") : "(none)", "")
      << "the person's keys went into mousepad's document";
}

// Twenty rounds of a request typed with no pause between the keys and sent at once: with Return, with a
// click on Send (which the page may get before the last keys), and with Return right after New Task and a
// click on the composer (the page shown then is on its way out). The runtime receives each request exactly
// as typed, with nothing of it lost and nothing of one round in the next.
TEST_F(PersonTypingThroughTheFrontDoor, WhatThePersonTypesAndSendsAtOnceReachesTheRuntimeAsTyped) {
  const auto editor = startApplication("/usr/bin/mousepad", {"--disable-server"});
  ASSERT_TRUE(editor && editor->window());
  ASSERT_NO_FATAL_FAILURE(place(editor->window(), 700, 120, 560, 700));
  ASSERT_NO_FATAL_FAILURE(openTheCompanionBeside(editor->window()));
  const auto panel = companionPanel();
  ASSERT_TRUE(panel);
  constexpr int kRounds = 20;
  for (int round = 0; round < kRounds; ++round) {
    enum class Ending { returnKey, newTaskThenReturn, sendButton } const ending = static_cast<Ending>(round % 3);
    const std::string request = "Round " + std::to_string(round) + " typed and sent at once";
    const auto frame = *server_->frameOf(*panel);
    // Where the composer's first line is once the box stays put: the turn of the round before, starting or
    // ending, changes its height.
    std::optional<std::pair<int, int>> field;
    ASSERT_TRUE(wayfern::testing::pumpUntil(
        [&] {
          const auto seen = composerField(frame);
          wayfern::testing::pumpUntil([] { return false; }, 300ms);
          return seen && (field = composerField(frame)) == seen;
        },
        30s))
        << "round " << round << ": the companion shows no composer";
    if (ending == Ending::newTaskThenReturn) {
      ASSERT_TRUE(clickAccessible(*panel, "push button", "New Task"));
    }
    const std::size_t before = received().size();
    ASSERT_TRUE(clickAt(field->first, field->second));
    ASSERT_TRUE(wayfern::testing::pumpUntil([&] { return server_->inputFocus() == *panel; }, 20s))
        << "round " << round << ": the keyboard went to " << server_->inputFocus();
    const auto send = ending == Ending::sendButton ? composerSendButton(frame) : std::nullopt;
    ASSERT_TRUE(ending != Ending::sendButton || send) << "round " << round << ": the companion shows no Send button";
    ASSERT_TRUE(typeAndSendAtOnce(request, send));
    const bool sent = wayfern::testing::pumpUntil(
        [&] { return received().find(R"("text":")" + request + R"(")", before) != std::string::npos; }, 30s);
    if (!sent) screenshot("typed-at-once-" + std::to_string(round) + ".png");
    ASSERT_TRUE(sent) << "round " << round << ": the runtime never received \"" << request << "\" as typed";
  }
}

}  // namespace
}  // namespace wayfern::front_door
