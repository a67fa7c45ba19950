// A described record against the same record coded by hand: same text out, same values and failures in.
#include "foundation/json/json_record.hpp"

#include <gtest/gtest.h>

#include "foundation/json/json_text.hpp"
#include "foundation/json/string_enum.hpp"

namespace described {

enum class Tip { round, chisel };
inline constexpr foundation::StringEnumTable<Tip, 2> kTipTexts{{{Tip::round, "round"}, {Tip::chisel, "chisel"}}};
foundation::Json toJSON(Tip tip) { return foundation::Json(foundation::enumToString(kTipTexts, tip)); }
foundation::Decoded<Tip> fromJSON(const foundation::Json& json, foundation::JsonTag<Tip>) {
  return foundation::decodeStringEnum(json, kTipTexts, "Tip");
}

struct Nib {
  std::uint32_t size = 0;
  friend bool operator==(const Nib&, const Nib&) = default;
};
FOUNDATION_JSON_RECORD(Nib, size)

struct Marker {
  std::string name;
  std::vector<Tip> tips;
  std::optional<std::int64_t> width;
  Nib nib;
  std::optional<Nib> spare;
  friend bool operator==(const Marker&, const Marker&) = default;
};
FOUNDATION_JSON_RECORD(Marker, name, tips, width, nib, spare)

// The same record as it is written by hand.
struct HandMarker {
  std::string name;
  std::vector<Tip> tips;
  std::optional<std::int64_t> width;
  Nib nib;
  std::optional<Nib> spare;
  friend bool operator==(const HandMarker&, const HandMarker&) = default;
};
foundation::Json toJSON(const HandMarker& marker) {
  return foundation::JsonObjectWriter()
      .set("name", marker.name)
      .set("tips", marker.tips)
      .setIfPresent("width", marker.width)
      .set("nib", marker.nib)
      .setIfPresent("spare", marker.spare)
      .done();
}
foundation::Decoded<HandMarker> fromJSON(const foundation::Json& json, foundation::JsonTag<HandMarker>) {
  FOUNDATION_TRY(reader, foundation::JsonObjectReader::of(json));
  FOUNDATION_TRY(name, reader.required<std::string>("name"));
  FOUNDATION_TRY(tips, reader.required<std::vector<Tip>>("tips"));
  FOUNDATION_TRY(width, reader.optional<std::int64_t>("width"));
  FOUNDATION_TRY(nib, reader.required<Nib>("nib"));
  FOUNDATION_TRY(spare, reader.optional<Nib>("spare"));
  return HandMarker{name, tips, width, nib, spare};
}

// A peer's snake_case names beside the record's own.
struct Pen {
  std::string inkColour;
  std::optional<std::int64_t> lineWidth;
  Nib nib;
  friend bool operator==(const Pen&, const Pen&) = default;
};
FOUNDATION_JSON_RECORD_KEYED(Pen, (inkColour, "ink_colour"), (lineWidth, "line_width"), (nib, "nib"))

// Declared as a header declares it, described as its .cpp describes it.
struct Cap {
  std::string colour;
  std::optional<Nib> spare;
  friend bool operator==(const Cap&, const Cap&) = default;
};
foundation::Json toJSON(const Cap& cap);
foundation::Decoded<Cap> fromJSON(const foundation::Json& json, foundation::JsonTag<Cap>);
FOUNDATION_JSON_RECORD_OUT_OF_LINE(Cap, colour, spare)

}  // namespace described

namespace foundation {
namespace {

TEST(JsonRecord, WritesWhatTheHandWrittenCodeWrites) {
  const described::Marker cases[] = {
      {"fine", {described::Tip::chisel, described::Tip::round}, std::nullopt, {3}, std::nullopt},
      {"", {}, 12, {4'294'967'295u}, described::Nib{0}},
  };
  for (const auto& marker : cases) {
    const described::HandMarker hand{marker.name, marker.tips, marker.width, marker.nib, marker.spare};
    EXPECT_EQ(*writeJson(toJSON(marker)), *writeJson(toJSON(hand)));
    EXPECT_EQ(decodeJSON<described::Marker>(toJSON(marker)), marker);
  }
}

TEST(JsonRecord, ReadsAndFailsAsTheHandWrittenCodeDoes) {
  const char* const texts[] = {
      R"({"name":"x","tips":["round"],"nib":{"size":1}})",
      R"({"name":"x","tips":[],"width":null,"nib":{"size":1},"spare":null})",
      R"({"name":"x","tips":[],"width":5,"nib":{"size":1},"spare":{"size":2},"unknown":true})",
      R"({"tips":[],"nib":{"size":1}})",                    // a missing member
      R"({"name":null,"tips":[],"nib":{"size":1}})",        // null where a value is required
      R"({"name":"x","tips":["round","felt"],"nib":{"size":1}})",  // inside an array
      R"({"name":"x","tips":[],"nib":{"size":4294967296}})",       // inside a nested record
      R"({"name":7,"tips":"none"})",                        // the first failing member in order wins
      R"(["not an object"])",
  };
  for (const char* text : texts) {
    const Json json = *readJson(text);
    const auto described = decodeJSON<described::Marker>(json);
    const auto hand = decodeJSON<described::HandMarker>(json);
    ASSERT_EQ(described.has_value(), hand.has_value()) << text;
    if (hand) {
      EXPECT_EQ(described->name, hand->name) << text;
      EXPECT_EQ(described->width, hand->width) << text;
      EXPECT_EQ(described->spare, hand->spare) << text;
    } else {
      EXPECT_EQ(described.error(), hand.error()) << text << ": " << described.error().message();
    }
  }
}

TEST(JsonRecord, AKeyedRecordWritesAndReadsItsKeys) {
  const described::Pen pen{"blue", 2, {5}};
  EXPECT_EQ(*writeJson(toJSON(pen)), R"({"ink_colour":"blue","line_width":2,"nib":{"size":5}})");
  EXPECT_EQ(decodeJSON<described::Pen>(toJSON(pen)), pen);
  EXPECT_EQ(*writeJson(toJSON(described::Pen{"", std::nullopt, {}})), R"({"ink_colour":"","nib":{"size":0}})");

  const auto missing = decodeJSON<described::Pen>(*readJson(R"({"inkColour":"blue","nib":{"size":5}})"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), keyNotFound("ink_colour"));
  const auto wrong = decodeJSON<described::Pen>(*readJson(R"({"ink_colour":"x","line_width":"wide","nib":{}})"));
  ASSERT_FALSE(wrong);
  EXPECT_NE(wrong.error().message().find("line_width"), std::string::npos) << wrong.error().message();
}

TEST(JsonRecord, ARecordDescribedOutOfLineDefinesTheDeclaredFunctions) {
  const described::Cap cap{"red", described::Nib{2}};
  EXPECT_EQ(*writeJson(toJSON(cap)), R"({"colour":"red","spare":{"size":2}})");
  EXPECT_EQ(decodeJSON<described::Cap>(toJSON(cap)), cap);
  const auto missing = decodeJSON<described::Cap>(*readJson(R"({"spare":null})"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), keyNotFound("colour"));
}

}  // namespace
}  // namespace foundation
