#include "app/shared_values/mascot_appearance_id.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/shared_values/testing/model_test_values.hpp"

namespace wayfern {
namespace {


using testing::repeated;

TEST(MascotAppearanceID, MakeChecksInOrder) {
  struct Case {
    std::string text;
    std::optional<MascotAppearanceIDValidationFailure> failure;
  };
  const Case cases[] = {
      {"fox_01-night", std::nullopt},
      {"Fox2", std::nullopt},
      {"\xE7\x8B\x90\xE7\x8B\xB8", std::nullopt},             // 狐狸
      {"\xD0\xBB\xD0\xB8\xD1\x81\xD0\xB0", std::nullopt},     // лиса
      {"e\xCC\x81t\xC3\xA9", std::nullopt},                   // combining mark
      {"\xD9\xA3", std::nullopt},                             // Arabic-Indic digit three
      {repeated("a", 128), std::nullopt},
      {repeated("a", 129), MascotAppearanceIDValidationFailure::tooLong},
      {repeated("\xE7\x8B\x90", 43), MascotAppearanceIDValidationFailure::tooLong},       // 43 characters, 129 bytes
      {repeated(".", 129), MascotAppearanceIDValidationFailure::tooLong},                 // length before characters
      {"", MascotAppearanceIDValidationFailure::empty},
      {"fox.night", MascotAppearanceIDValidationFailure::invalidCharacter},
      {"fox night", MascotAppearanceIDValidationFailure::invalidCharacter},
      {"fox/night", MascotAppearanceIDValidationFailure::invalidCharacter},
      {"fox\xE2\x80\x8B", MascotAppearanceIDValidationFailure::invalidCharacter},          // zero-width space
      {"fox\xF0\x9F\xA6\x8A", MascotAppearanceIDValidationFailure::invalidCharacter},      // emoji
      {"fox\xFF", MascotAppearanceIDValidationFailure::invalidCharacter},                 // not UTF-8
  };
  for (const auto& c : cases) {
    const auto id = MascotAppearanceID::make(c.text);
    if (c.failure) {
      ASSERT_FALSE(id) << c.text;
      EXPECT_EQ(id.error(), *c.failure) << c.text;
    } else {
      ASSERT_TRUE(id) << c.text;
      EXPECT_EQ(id->rawValue(), c.text);
    }
  }
}

TEST(MascotAppearanceID, JsonIsAPlainStringValidatedWhenRead) {
  const auto id = *MascotAppearanceID::make("fox");
  EXPECT_EQ(toJSON(id), foundation::Json("fox"));
  EXPECT_EQ(foundation::decodeJSON<MascotAppearanceID>(foundation::Json("fox")), id);

  struct Case {
    foundation::Json json;
    std::string description;
  };
  const Case cases[] = {
      {foundation::Json(""), "Invalid mascot appearance ID: empty"},
      {foundation::Json(repeated("a", 129)), "Invalid mascot appearance ID: tooLong"},
      {foundation::Json("a.b"), "Invalid mascot appearance ID: invalidCharacter"},
  };
  for (const auto& c : cases) {
    const auto decoded = foundation::decodeJSON<MascotAppearanceID>(c.json);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().kind, foundation::DecodingFailure::Kind::dataCorrupted);
    EXPECT_EQ(decoded.error().description, c.description);
  }
  EXPECT_EQ(foundation::decodeJSON<MascotAppearanceID>(foundation::Json(1)).error().kind,
            foundation::DecodingFailure::Kind::typeMismatch);
}

}  // namespace
}  // namespace wayfern
