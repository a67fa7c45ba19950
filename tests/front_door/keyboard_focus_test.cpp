// Where the person's keys go once the companion opens beside mousepad, a GTK 3 editor: an explicit Open
// gives the keyboard to the companion's composer, so what the person types next is their request, and
// mousepad's document stays as it was.
#include <gtest/gtest.h>

#include "tests/front_door/testing/front_door_desktop.hpp"

namespace wayfern::front_door {
namespace {

class KeyboardFocusThroughTheFrontDoor : public FrontDoorDesktop {
 protected:
  static void SetUpTestSuite() { startFrontDoor({}); }
};

TEST_F(KeyboardFocusThroughTheFrontDoor, AfterOpenWhatThePersonTypesGoesIntoTheComposerNotTheApplication) {
  const auto editor = startApplication("/usr/bin/mousepad", {"--disable-server"});
  ASSERT_TRUE(editor && editor->window());
  ASSERT_NO_FATAL_FAILURE(place(editor->window(), 700, 120, 560, 700));
  ASSERT_NO_FATAL_FAILURE(openTheCompanionBeside(editor->window()));
  EXPECT_TRUE(send("Typed right after Open", Composer::typedInto)) << "the keys did not reach the composer";
  const auto document = accessibleFacts(editor->processID(), "text");
  ASSERT_FALSE(document.empty()) << "mousepad shows no document";
  EXPECT_EQ(document.front().findString("text") ? *document.front().findString("text") : "(none)", "")
      << "the keys went into mousepad's document";
}

}  // namespace
}  // namespace wayfern::front_door
