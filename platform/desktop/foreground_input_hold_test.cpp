// Requests of our windows against the agent's foreground input: made at once while nothing holds, else
// once the last hold ends, each once, whichever way the holds end.
#include "platform/desktop/foreground_input_hold.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

TEST(ForegroundInputHoldTest, ARequestWithoutAHoldIsMadeAtOnce) {
  int made = 0;
  ForegroundInputHold::whenReleased([&] { ++made; });
  EXPECT_EQ(made, 1);
  EXPECT_FALSE(ForegroundInputHold::isHeld());
}

TEST(ForegroundInputHoldTest, RequestsWaitForTheLastHoldAndAreMadeOnceInTheirOrder) {
  std::vector<std::string> made;
  auto first = ForegroundInputHold::hold();
  auto second = ForegroundInputHold::hold();
  ForegroundInputHold::whenReleased([&] { made.push_back("activate"); });
  ForegroundInputHold::whenReleased([&] { made.push_back("focus"); });
  first.release();
  first.release();
  EXPECT_TRUE(made.empty()) << "a hold is still out";
  // Moved, the hold is out once: the move's source releases nothing.
  ForegroundInputHold::Held moved = std::move(second);
  second.release();
  EXPECT_TRUE(ForegroundInputHold::isHeld());
  EXPECT_TRUE(made.empty());
  moved = ForegroundInputHold::Held();
  EXPECT_EQ(made, (std::vector<std::string>{"activate", "focus"}));
  EXPECT_FALSE(ForegroundInputHold::isHeld());
  ForegroundInputHold::hold().release();
  EXPECT_EQ(made.size(), 2u) << "a request is made once";
}

// A request made as the holds end may ask again: it waits for the next hold's end, not in a loop.
TEST(ForegroundInputHoldTest, ARequestThatFindsANewHoldWaitsForItsEnd) {
  int made = 0;
  ForegroundInputHold::Held next;
  auto held = ForegroundInputHold::hold();
  ForegroundInputHold::whenReleased([&] {
    next = ForegroundInputHold::hold();
    ForegroundInputHold::whenReleased([&] { ++made; });
  });
  held.release();
  EXPECT_EQ(made, 0);
  next.release();
  EXPECT_EQ(made, 1);
}

}  // namespace
}  // namespace platform
