// The points a scan-scroll moves to when scrolls change nothing, and when it stops looking.
#include "app/computer_use/scroll_point_recovery/scroll_point_recovery.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

using Point = ComputerPointerPoint;
using RecoveryDecision = MacOSComputerScrollPointRecovery::Decision;

TEST(ScrollPointRecoveryTest, OffersTheRegionsSidePointsLessRepeatsAndTheInitialPoint) {
  struct Case {
    std::string name;
    ComputerWindowLocalBounds region;
    Point initial;
    std::vector<Point> offers;
  };
  const std::vector<Case> cases = {
      {"centre start", {0, 0, 100, 50}, {50, 25}, {{20, 25}, {80, 25}, {50, 10}, {50, 40}}},
      {"offset region", {10, 20, 100, 50}, {0, 0}, {{30, 45}, {90, 45}, {60, 30}, {60, 60}}},
      {"start on the left offer", {0, 0, 100, 50}, {20, 25}, {{80, 25}, {50, 10}, {50, 40}}},
      {"zero width", {10, 0, 0, 100}, {10, 50}, {{10, 20}, {10, 80}}},
      {"zero width and height", {5, 5, 0, 0}, {0, 0}, {{5, 5}}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const MacOSComputerScrollPointRecovery recovery(testCase.region, testCase.initial);
    EXPECT_EQ(recovery.remaining, testCase.offers);
    EXPECT_EQ(recovery.point, testCase.initial);
    EXPECT_EQ(recovery.lastAttempt, testCase.initial);
    EXPECT_FALSE(recovery.confirmedPoint);
    EXPECT_FALSE(recovery.recovering);
  }
}

// One attempt: what was observed, and the value's state after it.
struct Attempt {
  bool moved;
  bool unchangedConfirmed;
  RecoveryDecision decision;
  Point point;
  Point lastAttempt;
  std::optional<Point> confirmedPoint;
  bool recovering;
  std::size_t remaining;
};

TEST(ScrollPointRecoveryTest, DecidesEachAttemptFromWhatItsScrollDid) {
  const Point start{50, 25};
  struct Case {
    std::string name;
    std::vector<Attempt> attempts;
  };
  const std::vector<Case> cases = {
      {"a scroll that moves keeps its point", {{true, false, RecoveryDecision::keepPoint, start, start, start, false, 4}}},
      {"an unverified first attempt keeps the point",
       {{false, false, RecoveryDecision::keepPoint, start, start, std::nullopt, false, 4}}},
      {"every offer tried, then stop",
       {{false, true, RecoveryDecision::tryNextPoint, {20, 25}, start, std::nullopt, true, 3},
        {false, true, RecoveryDecision::tryNextPoint, {80, 25}, {20, 25}, std::nullopt, true, 2},
        {false, true, RecoveryDecision::tryNextPoint, {50, 10}, {80, 25}, std::nullopt, true, 1},
        {false, true, RecoveryDecision::tryNextPoint, {50, 40}, {50, 10}, std::nullopt, true, 0},
        {false, true, RecoveryDecision::stop, {50, 40}, {50, 40}, std::nullopt, true, 0}}},
      {"an unverified attempt while recovering stops",
       {{false, true, RecoveryDecision::tryNextPoint, {20, 25}, start, std::nullopt, true, 3},
        {false, false, RecoveryDecision::stop, {20, 25}, {20, 25}, std::nullopt, true, 3}}},
      {"a move while recovering ends the recovery and keeps the other offers",
       {{true, false, RecoveryDecision::keepPoint, start, start, start, false, 4},
        {false, true, RecoveryDecision::tryNextPoint, {20, 25}, start, std::nullopt, true, 3},
        {true, false, RecoveryDecision::keepPoint, {20, 25}, {20, 25}, Point{20, 25}, false, 3},
        {false, true, RecoveryDecision::tryNextPoint, {80, 25}, {20, 25}, std::nullopt, true, 2}}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    MacOSComputerScrollPointRecovery recovery({0, 0, 100, 50}, start);
    for (std::size_t index = 0; index < testCase.attempts.size(); ++index) {
      SCOPED_TRACE("attempt " + std::to_string(index + 1));
      const auto& attempt = testCase.attempts[index];
      EXPECT_EQ(recovery.record(attempt.moved, attempt.unchangedConfirmed), attempt.decision);
      EXPECT_EQ(recovery.point, attempt.point);
      EXPECT_EQ(recovery.lastAttempt, attempt.lastAttempt);
      EXPECT_EQ(recovery.confirmedPoint, attempt.confirmedPoint);
      EXPECT_EQ(recovery.recovering, attempt.recovering);
      EXPECT_EQ(recovery.remaining.size(), attempt.remaining);
    }
  }
}

}  // namespace
}  // namespace wayfern
