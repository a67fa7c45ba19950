#include "app/computer_use/input/foreground/foreground_event_sequence.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wayfern {
namespace {

using StepType = MacOSComputerPointerEventType;
using SequenceOutcome = MacOSComputerForegroundEventSequenceFailure;

// Records every call; can cancel after a number of posts, fail a cursor move, or have no location.
class RecordingOperations final : public MacOSComputerForegroundEventOperations {
 public:
  std::optional<platform::DesktopPoint> pointerLocation() override {
    if (!locationReadable) return std::nullopt;
    return pointer;
  }
  std::int32_t moveCursor(platform::DesktopPoint point) override {
    ++moves;
    if (moves == failingMove) return 1001;
    pointer = point;
    return 0;
  }
  void post(const MacOSComputerPointerEvent& event) override {
    posted.push_back(event);
    if (cancelAfterPosts != 0 && posted.size() == cancelAfterPosts) source.request_stop();
    if (personMovesAfterPosts != 0 && posted.size() == personMovesAfterPosts) pointer = personPoint;
  }
  void sleep(std::uint32_t microseconds, const std::stop_token&) override { sleeps.push_back(microseconds); }

  platform::DesktopPoint pointer{0, 0};
  bool locationReadable = true;
  int moves = 0;
  int failingMove = 0;
  std::size_t cancelAfterPosts = 0;
  // The person puts the pointer at `personPoint` after that many posts.
  std::size_t personMovesAfterPosts = 0;
  platform::DesktopPoint personPoint{300, 300};
  std::vector<MacOSComputerPointerEvent> posted;
  std::vector<std::uint32_t> sleeps;
  std::stop_source source;
};

MacOSComputerForegroundEventStep sequenceStep(StepType type, double x, double y, std::uint32_t delay = 0) {
  MacOSComputerPointerEvent event;
  event.type = type;
  return {event, {x, y}, delay};
}

std::vector<StepType> typesOf(const std::vector<MacOSComputerPointerEvent>& events) {
  std::vector<StepType> types;
  for (const auto& event : events) types.push_back(event.type);
  return types;
}

TEST(ForegroundEventSequence, PostsEveryStepAtItsLocationAndSleepsInSlices) {
  RecordingOperations operations;
  const std::vector steps{sequenceStep(StepType::mouseMoved, 10, 20), sequenceStep(StepType::leftMouseDown, 10, 20, 15'000),
                          sequenceStep(StepType::leftMouseUp, 10, 20, 150'000)};
  ASSERT_TRUE(MacOSComputerForegroundEventSequence::run(steps, operations, operations.source.get_token()));
  EXPECT_EQ(typesOf(operations.posted), (std::vector{StepType::mouseMoved, StepType::leftMouseDown, StepType::leftMouseUp}));
  EXPECT_EQ(operations.posted[2].location, (platform::DesktopPoint{10, 20}));
  EXPECT_EQ(operations.moves, 1);  // only the first step finds the cursor elsewhere
  std::vector<std::uint32_t> expected{10'000, 5'000};
  for (int slice = 0; slice < 15; ++slice) expected.push_back(10'000);
  EXPECT_EQ(operations.sleeps, expected);
}

TEST(ForegroundEventSequence, MovesTheCursorOnlyWhenMoreThanHalfAPointAway) {
  struct Case {
    std::string name;
    platform::DesktopPoint pointer;
    bool readable;
    int expectedMoves;
  };
  for (const auto& test : std::vector<Case>{{"at the point", {50, 50}, true, 0},
                                            {"0.4 away in both axes", {50.4, 49.6}, true, 0},
                                            {"0.6 away in x", {50.6, 50}, true, 1},
                                            {"location unreadable", {0, 0}, false, 0}}) {
    RecordingOperations operations;
    operations.pointer = test.pointer;
    operations.locationReadable = test.readable;
    const std::vector steps{sequenceStep(StepType::mouseMoved, 50, 50)};
    ASSERT_TRUE(MacOSComputerForegroundEventSequence::run(steps, operations, operations.source.get_token())) << test.name;
    EXPECT_EQ(operations.moves, test.expectedMoves) << test.name;
    ASSERT_EQ(operations.posted.size(), 1u) << test.name;
    EXPECT_EQ(operations.posted[0].location, (platform::DesktopPoint{50, 50})) << test.name;
  }
}

TEST(ForegroundEventSequence, CancelledBeforeTheFirstStepPostsNothing) {
  RecordingOperations operations;
  operations.source.request_stop();
  const std::vector steps{sequenceStep(StepType::mouseMoved, 1, 1, 20'000), sequenceStep(StepType::leftMouseDown, 1, 1)};
  const auto outcome = MacOSComputerForegroundEventSequence::run(steps, operations, operations.source.get_token());
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), (SequenceOutcome{SequenceOutcome::Case::cancelled, 0, false}));
  EXPECT_TRUE(operations.posted.empty());
  EXPECT_TRUE(operations.sleeps.empty());
}

TEST(ForegroundEventSequence, CancelledDuringADragReleasesTheButtonWhereThePointerIs) {
  RecordingOperations operations;
  operations.cancelAfterPosts = 3;  // move, down, one dragged
  const std::vector steps{sequenceStep(StepType::mouseMoved, 10, 10), sequenceStep(StepType::leftMouseDown, 10, 10),
                          sequenceStep(StepType::leftMouseDragged, 30, 10), sequenceStep(StepType::leftMouseDragged, 50, 10),
                          sequenceStep(StepType::leftMouseUp, 50, 10)};
  const auto outcome = MacOSComputerForegroundEventSequence::run(steps, operations, operations.source.get_token());
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), (SequenceOutcome{SequenceOutcome::Case::cancelled, 0, true}));
  EXPECT_EQ(typesOf(operations.posted),
            (std::vector{StepType::mouseMoved, StepType::leftMouseDown, StepType::leftMouseDragged, StepType::leftMouseUp}));
  EXPECT_EQ(operations.posted.back().location, (platform::DesktopPoint{30, 10}));
}

TEST(ForegroundEventSequence, AReleasedButtonIsNotReleasedAgainOnALaterFailure) {
  RecordingOperations operations;
  operations.cancelAfterPosts = 3;
  const std::vector steps{sequenceStep(StepType::leftMouseDown, 10, 10), sequenceStep(StepType::leftMouseUp, 10, 10),
                          sequenceStep(StepType::mouseMoved, 10, 10), sequenceStep(StepType::mouseMoved, 20, 10)};
  ASSERT_FALSE(MacOSComputerForegroundEventSequence::run(steps, operations, operations.source.get_token()));
  EXPECT_EQ(typesOf(operations.posted), (std::vector{StepType::leftMouseDown, StepType::leftMouseUp, StepType::mouseMoved}));
}

TEST(ForegroundEventSequence, ARejectedCursorMoveReleasesPressedButtonsRightBeforeOther) {
  RecordingOperations operations;
  operations.pointer = {10, 10};
  operations.failingMove = 1;
  const std::vector steps{sequenceStep(StepType::rightMouseDown, 10, 10), sequenceStep(StepType::otherMouseDown, 10, 10),
                          sequenceStep(StepType::mouseMoved, 40, 40)};
  const auto outcome = MacOSComputerForegroundEventSequence::run(steps, operations, operations.source.get_token());
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), (SequenceOutcome{SequenceOutcome::Case::cursorMoveRejected, 1001, true}));
  EXPECT_EQ(typesOf(operations.posted),
            (std::vector{StepType::rightMouseDown, StepType::otherMouseDown, StepType::rightMouseUp, StepType::otherMouseUp}));
}

TEST(ForegroundEventSequence, APointerThePersonMovedStopsTheGestureWhereTheyPutIt) {
  const std::vector click{sequenceStep(StepType::mouseMoved, 10, 10), sequenceStep(StepType::leftMouseDown, 10, 10, 20'000),
                          sequenceStep(StepType::leftMouseUp, 10, 10, 20'000)};
  struct Case {
    std::string name;
    std::size_t personMovesAfterPosts;
    std::optional<platform::DesktopPoint> pointerBefore;
    std::vector<StepType> posted;
    bool submitted;
    std::size_t sleeps;
  };
  const std::vector<StepType> released{StepType::mouseMoved, StepType::leftMouseDown, StepType::leftMouseUp};
  for (const auto& test : std::vector<Case>{
           // At the first slice of the wait, not once the hold is over.
           {"while the button is down", 2, std::nullopt, released, true, 3},
           {"between the move and the press", 1, std::nullopt, {StepType::mouseMoved}, true, 1},
           {"while the gesture was prepared", 0, platform::DesktopPoint{80, 80}, {}, false, 0},
       }) {
    RecordingOperations operations;
    operations.pointer = {300, 300};
    operations.personMovesAfterPosts = test.personMovesAfterPosts;
    const auto outcome = MacOSComputerForegroundEventSequence::run(click, operations, operations.source.get_token(), test.pointerBefore);
    ASSERT_FALSE(outcome) << test.name;
    EXPECT_EQ(outcome.error(), (SequenceOutcome{SequenceOutcome::Case::pointerMovedByUser, 0, test.submitted})) << test.name;
    EXPECT_EQ(typesOf(operations.posted), test.posted) << test.name;
    EXPECT_EQ(operations.sleeps.size(), test.sleeps) << test.name;
    // Released without taking the pointer back.
    EXPECT_EQ(operations.pointer, (platform::DesktopPoint{300, 300})) << test.name;
    EXPECT_EQ(operations.moves, test.pointerBefore ? 0 : 1) << test.name;
  }

  // Left where it was (within half a point), the gesture runs.
  RecordingOperations still;
  still.pointer = {80.4, 80};
  ASSERT_TRUE(MacOSComputerForegroundEventSequence::run(click, still, still.source.get_token(), platform::DesktopPoint{80, 80}));
  EXPECT_EQ(typesOf(still.posted), (std::vector{StepType::mouseMoved, StepType::leftMouseDown, StepType::leftMouseUp}));
}

TEST(ForegroundEventSequence, AnEmptySequenceCallsNothing) {
  RecordingOperations operations;
  ASSERT_TRUE(MacOSComputerForegroundEventSequence::run({}, operations, operations.source.get_token()));
  EXPECT_TRUE(operations.posted.empty());
  EXPECT_EQ(operations.moves, 0);
}

}  // namespace
}  // namespace wayfern
