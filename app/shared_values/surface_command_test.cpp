#include "app/shared_values/surface_command.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string_view>

#include "app/shared_values/surface_directive_target.hpp"
#include "foundation/json/json_text.hpp"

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

  const SurfaceCommandCursor oneBelow{surface, SurfaceCommandID{surface, largest - 1}};
  auto last = oneBelow.nextCommandID();
  ASSERT_TRUE(last);
  EXPECT_EQ(last->first, (SurfaceCommandID{surface, largest}));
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
      {"zero first", fresh, {surface, 0}, std::nullopt},
      {"any sequence first", fresh, {surface, 7}, std::nullopt},
      {"the largest sequence first", fresh, {surface, std::numeric_limits<std::uint64_t>::max()}, std::nullopt},
      {"another surface before anything was accepted", fresh, {other, 0}, Error::surfaceMismatch{surface, other}},
      {"the next one", atFive, {surface, 6}, std::nullopt},
      {"a gap", atFive, {surface, 9}, std::nullopt},
      {"the same again", atFive, {surface, 5}, Error::sequenceNotIncreasing{surface, 5, 5}},
      {"an older one", atFive, {surface, 4}, Error::sequenceNotIncreasing{surface, 5, 4}},
      {"another surface with a newer sequence", atFive, {other, 6}, Error::surfaceMismatch{surface, other}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto accepted = c.cursor.acceptCommandID(c.command);
    if (c.refusal) {
      ASSERT_FALSE(accepted);
      EXPECT_EQ(accepted.error(), *c.refusal);
    } else {
      ASSERT_TRUE(accepted);
      EXPECT_EQ(accepted->lastAcceptedCommandID, c.command);
    }
  }
}

TEST(SurfaceIdentifiers, WriteTheirUuidsInUpperCaseAndReadEitherCase) {
  const auto owner = *foundation::Uuid::parse("0F8FAD5B-D9CB-469F-A165-70867728950E");
  const auto activation = *foundation::Uuid::parse("7C9E6679-7425-40DE-944B-E07FC1F90AE7");

  EXPECT_EQ(*foundation::writeJson(toJSON(SurfaceID{owner})), R"({"rawValue":"0F8FAD5B-D9CB-469F-A165-70867728950E"})");
  EXPECT_EQ(*foundation::writeJson(toJSON(SurfaceTargetContextID{owner, activation})),
            R"({"activationID":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","ownerID":"0F8FAD5B-D9CB-469F-A165-70867728950E"})");

  EXPECT_EQ(foundation::decodeJSON<SurfaceID>(*foundation::readJson(R"({"rawValue":"0f8fad5b-d9cb-469f-a165-70867728950e"})")),
            SurfaceID{owner});
  EXPECT_EQ(foundation::decodeJSON<SurfaceTargetContextID>(*foundation::readJson(
                R"({"ownerID":"0f8fad5b-d9cb-469f-a165-70867728950e","activationID":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","extra":1})")),
            (SurfaceTargetContextID{owner, activation}));
}

TEST(SurfaceIdentifiers, RefuseMalformedRecords) {
  using Kind = foundation::DecodingFailure::Kind;
  const struct {
    std::string_view json;
    Kind kind;
  } surfaceCases[] = {
      {R"({})", Kind::keyNotFound},
      {R"({"rawValue":"not-a-uuid"})", Kind::dataCorrupted},
      {R"("0F8FAD5B-D9CB-469F-A165-70867728950E")", Kind::typeMismatch},
  },
    contextCases[] = {
        {R"({"ownerID":"0F8FAD5B-D9CB-469F-A165-70867728950E"})", Kind::keyNotFound},
        {R"({"activationID":"0F8FAD5B-D9CB-469F-A165-70867728950E"})", Kind::keyNotFound},
        {R"({"ownerID":{"rawValue":"0F8FAD5B-D9CB-469F-A165-70867728950E"},"activationID":"0F8FAD5B-D9CB-469F-A165-70867728950E"})",
         Kind::typeMismatch},
    };
  for (const auto& [text, kind] : surfaceCases) {
    SCOPED_TRACE(text);
    const auto decoded = foundation::decodeJSON<SurfaceID>(*foundation::readJson(text));
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().kind, kind);
  }
  for (const auto& [text, kind] : contextCases) {
    SCOPED_TRACE(text);
    const auto decoded = foundation::decodeJSON<SurfaceTargetContextID>(*foundation::readJson(text));
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().kind, kind);
  }
}

}  // namespace
}  // namespace wayfern
