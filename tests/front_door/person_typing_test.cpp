// The person types in the companion's composer while the program they asked for clicks in mousepad's
// document in the foreground: the program's clicks wait for the person to pause, each gives the keyboard
// back to the companion, and every character the person typed stays in the composer (they send it
// afterwards, and the runtime receives it whole) while mousepad's document stays as it was.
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

}  // namespace
}  // namespace wayfern::front_door
