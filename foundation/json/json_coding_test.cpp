#include "foundation/json/json_coding.hpp"

#include <gtest/gtest.h>

#include "foundation/json/json_text.hpp"
#include "foundation/json/string_enum.hpp"
#include "foundation/json/tagged_variant.hpp"

namespace sample {

enum class Color { red, green };
inline constexpr foundation::StringEnumTable<Color, 2> kColorTexts{{{Color::red, "red"}, {Color::green, "green"}}};

foundation::Json toJSON(Color color) { return foundation::Json(foundation::enumToString(kColorTexts, color)); }
foundation::Decoded<Color> fromJSON(const foundation::Json& json, foundation::JsonTag<Color>) {
  return foundation::decodeStringEnum(json, kColorTexts, "Color");
}

struct Pen {
  std::string name;
  std::vector<Color> colors;
  std::optional<std::int64_t> width;
  friend bool operator==(const Pen&, const Pen&) = default;
};

foundation::Json toJSON(const Pen& pen) {
  return foundation::JsonObjectWriter().set("name", pen.name).set("colors", pen.colors).setIfPresent("width", pen.width).done();
}

foundation::Decoded<Pen> fromJSON(const foundation::Json& json, foundation::JsonTag<Pen>) {
  FOUNDATION_TRY(reader, foundation::JsonObjectReader::of(json));
  FOUNDATION_TRY(name, reader.required<std::string>("name"));
  FOUNDATION_TRY(colors, reader.required<std::vector<Color>>("colors"));
  FOUNDATION_TRY(width, reader.optional<std::int64_t>("width"));
  return Pen{name, colors, width};
}

}  // namespace sample

namespace foundation {
namespace {

Json parse(std::string_view text) { return *readJson(text); }

TEST(JsonCoding, RecordRoundTripsAndOmitsAbsentOptionals) {
  const sample::Pen pen{"fine", {sample::Color::green, sample::Color::red}, std::nullopt};
  EXPECT_EQ(*writeJson(toJSON(pen)), R"({"colors":["green","red"],"name":"fine"})");
  EXPECT_EQ(decodeJSON<sample::Pen>(toJSON(pen)), pen);
  EXPECT_EQ(decodeJSON<sample::Pen>(parse(R"({"colors":[],"name":"x","width":null})"))->width, std::nullopt);
}

TEST(JsonCoding, FailuresCarryKindPathAndDescription) {
  const auto missing = decodeJSON<sample::Pen>(parse(R"({"colors":[]})"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, DecodingFailure::Kind::keyNotFound);
  EXPECT_EQ(missing.error().codingPath, std::vector<std::string>{"name"});

  const auto badColor = decodeJSON<sample::Pen>(parse(R"({"colors":["red","blue"],"name":"x"})"));
  ASSERT_FALSE(badColor);
  EXPECT_EQ(badColor.error().kind, DecodingFailure::Kind::dataCorrupted);
  EXPECT_EQ(badColor.error().codingPath, (std::vector<std::string>{"colors", "1"}));
  EXPECT_EQ(badColor.error().message(), "Cannot initialize Color from invalid String value blue (at colors.1)");

  const auto wrongType = decodeJSON<sample::Pen>(parse(R"({"colors":[],"name":7})"));
  ASSERT_FALSE(wrongType);
  EXPECT_EQ(wrongType.error().kind, DecodingFailure::Kind::typeMismatch);
  EXPECT_EQ(decodeJSON<sample::Pen>(parse(R"({"colors":[],"name":null})")).error().kind,
            DecodingFailure::Kind::valueNotFound);
}

TEST(JsonCoding, IntegerRanges) {
  EXPECT_EQ(decodeJSON<std::uint64_t>(parse("18446744073709551615")), UINT64_MAX);
  EXPECT_FALSE(decodeJSON<std::uint64_t>(parse("-1")));
  EXPECT_FALSE(decodeJSON<std::int64_t>(parse("18446744073709551615")));
  EXPECT_FALSE(decodeJSON<std::int64_t>(parse("1.0")));
  EXPECT_EQ(decodeJSON<std::uint32_t>(parse("4294967295")), 4294967295u);
  EXPECT_FALSE(decodeJSON<std::uint32_t>(parse("4294967296")));
  EXPECT_FALSE(decodeJSON<std::int32_t>(parse("-2147483649")));
}

TEST(TaggedVariant, ExactlyOneKnownCase) {
  static constexpr std::string_view kCases[] = {"readOnly", "dangerFullAccess"};
  const auto one = readTaggedCase(parse(R"({"readOnly":{"networkAccess":true},"other":1})"), kCases);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->name, "readOnly");
  for (const char* text : {R"({})", R"({"other":{}})", R"({"readOnly":{},"dangerFullAccess":{}})"}) {
    const auto failed = readTaggedCase(parse(text), kCases);
    ASSERT_FALSE(failed) << text;
    EXPECT_EQ(failed.error().kind, DecodingFailure::Kind::typeMismatch);
    EXPECT_EQ(failed.error().description, "Invalid number of keys found, expected one.");
  }
  EXPECT_EQ(*writeJson(taggedCase("workspaceWrite", unlabelledPayload(Json(1)))), R"({"workspaceWrite":{"_0":1}})");
  EXPECT_EQ(*writeJson(taggedCase("dangerFullAccess")), R"({"dangerFullAccess":{}})");
  const auto payload = readUnlabelledPayload<std::int64_t>(*readTaggedCase(parse(R"({"readOnly":{"_0":5}})"), kCases));
  EXPECT_EQ(payload, 5);
}

}  // namespace
}  // namespace foundation
