#include "app/shared_values/surface_command.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace wayfern {
namespace {

TEST(SurfaceCommandCursor, NumbersFromZeroAndLeavesItselfUnchanged) {
  const SurfaceCommandCursor fresh{SurfaceID::random(), std::nullopt};

  auto first = fresh.nextCommandID();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->first, (SurfaceCommandID{fresh.surfaceID, 0}));
  EXPECT_EQ(first->second.lastAcceptedCommandID, first->first);
  EXPECT_FALSE(fresh.lastAcceptedCommandID);

  auto second = first->second.nextCommandID();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->first.sequence, 1u);
}

TEST(SurfaceCommandCursor, RefusesANextCommandAfterTheLargestSequence) {
  const SurfaceID surface = SurfaceID::random();
  const std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
  const SurfaceCommandCursor cursor{surface, SurfaceCommandID{surface, largest}};

  EXPECT_EQ(cursor.nextCommandID().error(),
            SurfaceCommandOrderError(SurfaceCommandOrderError::sequenceExhausted{surface, largest}));
}

TEST(SurfaceCommandCursor, AcceptsOnlyNewerCommandsOfItsOwnSurface) {
  using Error = SurfaceCommandOrderError;
  const SurfaceID surface = SurfaceID::random();
  const SurfaceID other = SurfaceID::random();
  const SurfaceCommandCursor fresh{surface, std::nullopt};
  const SurfaceCommandCursor atFive{surface, SurfaceCommandID{surface, 5}};
  struct Case {
    const char* name;
    SurfaceCommandCursor cursor;
    SurfaceCommandID command;
    std::optional<Error> refusal;
  };
  const Case cases[] = {
      {"any sequence first", fresh, {surface, 7}, std::nullopt},
      {"the next one", atFive, {surface, 6}, std::nullopt},
      {"a gap", atFive, {surface, 9}, std::nullopt},
      {"the same again", atFive, {surface, 5}, Error::sequenceNotIncreasing{surface, 5, 5}},
      {"an older one", atFive, {surface, 4}, Error::sequenceNotIncreasing{surface, 5, 4}},
      {"another surface", atFive, {other, 6}, Error::surfaceMismatch{surface, other}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto accepted = c.cursor.accepting(c.command);
    if (c.refusal) {
      ASSERT_FALSE(accepted);
      EXPECT_EQ(accepted.error(), *c.refusal);
    } else {
      ASSERT_TRUE(accepted);
      EXPECT_EQ(accepted->lastAcceptedCommandID, c.command);
    }
  }
}

}  // namespace
}  // namespace wayfern
