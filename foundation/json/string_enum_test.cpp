#include "foundation/json/string_enum.hpp"

#include <gtest/gtest.h>

namespace foundation {
namespace {

FOUNDATION_NAMED_ENUM(Shade, light, darkGrey);

// Texts that differ from the case names stay in a table.
enum class Mode { readOnly, fullAccess };
constexpr StringEnumTable<Mode, 2> kModeTexts{{{Mode::readOnly, "read-only"}, {Mode::fullAccess, "full-access"}}};

TEST(StringEnum, ANamedEnumDecodesItsCaseNames) {
  EXPECT_EQ(decodeStringEnum<Shade>(Json("darkGrey"), "Shade"), Shade::darkGrey);
  const auto unknown = decodeStringEnum<Shade>(Json("dark-grey"), "Shade");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().kind, DecodingFailure::Kind::dataCorrupted);
  EXPECT_EQ(unknown.error().message(), "Cannot initialize Shade from invalid String value dark-grey");
  EXPECT_EQ(decodeStringEnum<Shade>(Json(std::int64_t{1}), "Shade").error().kind, DecodingFailure::Kind::typeMismatch);
}

TEST(StringEnum, ATableDecodesItsTextsOnly) {
  EXPECT_EQ(decodeStringEnum(Json("read-only"), kModeTexts, "Mode"), Mode::readOnly);
  EXPECT_FALSE(decodeStringEnum(Json("readOnly"), kModeTexts, "Mode"));
  EXPECT_EQ(enumToString(kModeTexts, Mode::fullAccess), "full-access");
}

TEST(StringEnumDeathTest, AValueTheTableDoesNotListBreaksTheContract) {
  EXPECT_DEATH(static_cast<void>(enumToString(kModeTexts, static_cast<Mode>(2))), "no case of the enumeration has the value 2");
}

}  // namespace
}  // namespace foundation
