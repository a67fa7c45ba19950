#include "foundation/json/json_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace foundation {
namespace {

TEST(JsonRead, NumbersKeepTheirKind) {
  EXPECT_EQ(readJson("1")->kind(), Json::Kind::integer);
  EXPECT_EQ(readJson("-9223372036854775808")->kind(), Json::Kind::integer);
  const auto largest = readJson("18446744073709551615");
  ASSERT_TRUE(largest);
  ASSERT_TRUE(largest->ifUnsignedInteger());
  EXPECT_EQ(*largest->ifUnsignedInteger(), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(readJson("1.0")->kind(), Json::Kind::number);
  EXPECT_EQ(readJson("1e2")->kind(), Json::Kind::number);
  EXPECT_EQ(readJson("true")->kind(), Json::Kind::boolean);
  EXPECT_NE(*readJson("1"), *readJson("1.0"));
}

TEST(JsonRead, FailuresNameTheirCause) {
  struct Case {
    std::string text;
    JsonReadOptions options;
    JsonReadError expected;
  };
  JsonReadOptions objectsOnly;
  objectsOnly.allowScalarTopLevel = false;
  JsonReadOptions shallow;
  shallow.maximumDepth = 2;
  JsonReadOptions equivalent;
  equivalent.duplicateMembers = DuplicateMemberPolicy::rejectEquivalent;
  const Case cases[] = {
      {"", {}, JsonReadError::invalidSyntax},
      {"{} x", {}, JsonReadError::invalidSyntax},
      {"[1,]", {}, JsonReadError::invalidSyntax},
      {"01", {}, JsonReadError::invalidSyntax},
      {"\"\xFF\"", {}, JsonReadError::invalidSyntax},
      {"{\"a\":1,\"a\":2}", {}, JsonReadError::duplicateMember},
      {"{\"a\":1,\"\\u0061\":2}", {}, JsonReadError::duplicateMember},
      {"{\"\xC3\xA9\":1,\"e\xCC\x81\":2}", equivalent, JsonReadError::duplicateMember},
      // An ASCII key meets the canonical form of a key that is not ASCII ("K", the Kelvin sign), either
      // way round, and its plain repetition.
      {"{\"K\":1,\"\xE2\x84\xAA\":2}", equivalent, JsonReadError::duplicateMember},
      {"{\"\xE2\x84\xAA\":1,\"K\":2}", equivalent, JsonReadError::duplicateMember},
      {"{\"a\":1,\"b\":{},\"a\":2}", equivalent, JsonReadError::duplicateMember},
      {"[[[1]]]", shallow, JsonReadError::depthExceeded},
      {"7", objectsOnly, JsonReadError::scalarTopLevel},
      {"1e400", {}, JsonReadError::numberOutOfRange},
  };
  for (const auto& c : cases) {
    const auto result = readJson(c.text, c.options);
    ASSERT_FALSE(result) << c.text;
    EXPECT_EQ(result.error(), c.expected) << c.text;
  }
}

TEST(JsonRead, DepthCountsEnclosingContainers) {
  JsonReadOptions options;
  options.maximumDepth = 2;
  EXPECT_TRUE(readJson("[[[]]]", options));  // the innermost empty array is enclosed by two
  EXPECT_TRUE(readJson("[[1]]", options));
  EXPECT_FALSE(readJson("[[[1]]]", options));
  EXPECT_TRUE(readJson("{\"a\":1,\"\xC3\xA9\":1,\"e\xCC\x81\":2}"));  // exact names differ
  JsonReadOptions keepLast;
  keepLast.duplicateMembers = DuplicateMemberPolicy::keepLast;
  EXPECT_EQ(*readJson("{\"a\":1,\"a\":2}", keepLast)->find("a"), Json(2));
}

// Only the names a record lists may not repeat, each at its own place; any other repeated name keeps its
// last value.
TEST(JsonRead, OnlyListedMembersMayNotRepeat) {
  struct Listed final : ListedMemberTest {
    bool isListed(std::span<const std::string> enclosing, std::string_view name) const override {
      std::string place;
      for (const auto& member : enclosing) place += member + "/";
      asked.push_back(place + std::string(name));
      return (enclosing.empty() && name == "id") || (enclosing.size() == 1 && enclosing[0] == "inner" && name == "x");
    }
    mutable std::vector<std::string> asked;
  } judge;
  JsonReadOptions listed;
  listed.duplicateMembers = DuplicateMemberPolicy::rejectListed;
  listed.isListedMember = &judge;
  struct Case {
    std::string text;
    bool accepted;
    std::string lastAsked;
  };
  const Case cases[] = {
      {R"({"id":1,"id":2})", false, "id"},
      {R"({"other":1,"other":2,"id":3})", true, "other"},
      {R"({"inner":{"x":1,"x":2}})", false, "inner/x"},
      {R"({"inner":{"id":1,"id":2}})", true, "inner/id"},
      {R"({"list":[{"id":1,"id":2}]})", true, "list/id"},
      {R"({"inner":[{"x":1,"x":2}]})", false, "inner/x"},
  };
  for (const auto& c : cases) {
    judge.asked.clear();
    const auto result = readJson(c.text, listed);
    EXPECT_EQ(result.has_value(), c.accepted) << c.text;
    if (!result) {
      EXPECT_EQ(result.error(), JsonReadError::duplicateMember) << c.text;
    }
    ASSERT_FALSE(judge.asked.empty()) << c.text;
    EXPECT_EQ(judge.asked.back(), c.lastAsked) << c.text;
  }
  EXPECT_EQ(*readJson(R"({"other":1,"other":2})", listed)->find("other"), Json(2));
}

TEST(JsonWrite, CompactSortedAndRoundTrips) {
  const auto value = readJson(R"({"b":[1,2.5,"x/y"],"a":{"\u00e9":null,"c":true},"n":-0.0,"u":18446744073709551615})");
  ASSERT_TRUE(value);
  const auto text = writeJson(*value);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "{\"a\":{\"c\":true,\"\xC3\xA9\":null},\"b\":[1,2.5,\"x/y\"],\"n\":-0.0,\"u\":18446744073709551615}");
  EXPECT_EQ(readJson(*text), value);
  JsonWriteOptions escaped;
  escaped.escapeSlash = true;
  EXPECT_EQ(*writeJson(Json("a/b"), escaped), "\"a\\/b\"");
  EXPECT_EQ(*writeJson(Json("\x01\n\"\\")), "\"\\u0001\\n\\\"\\\\\"");
}

TEST(JsonWrite, EscapesOnlyWhatMustBeEscapedAndKeepsTheRunsBetween) {
  struct Case {
    std::string text;
    bool escapeSlash;
    std::string written;
  };
  const Case cases[] = {
      {"", false, R"("")"},
      {"plain text", false, R"("plain text")"},
      {"\"quoted\"", false, R"("\"quoted\"")"},
      {"back\\slash\\", false, R"("back\\slash\\")"},
      {"\b\f\n\r\t", false, R"("\b\f\n\r\t")"},
      {std::string("a\0b", 3), false, R"("a\u0000b")"},
      {"\x1f\x7f", false, "\"\\u001f\x7f\""},
      {"/home/user/", false, R"("/home/user/")"},
      {"/home/user/", true, R"("\/home\/user\/")"},
      {"caf\xC3\xA9 \xE2\x82\xAC", true, "\"caf\xC3\xA9 \xE2\x82\xAC\""},
      {"run\"\"\\/end", true, R"("run\"\"\\\/end")"},
  };
  for (const Case& example : cases) {
    JsonWriteOptions options;
    options.escapeSlash = example.escapeSlash;
    EXPECT_EQ(*writeJson(Json(example.text), options), example.written) << example.written;
    EXPECT_EQ(*readJson(example.written), Json(example.text)) << example.written;
  }
}

// Long strings are given their room at once; escapes beyond that room must still grow the output.
TEST(JsonWrite, LongStringsAreWrittenWholeHoweverManyEscapesTheyHold) {
  struct Case {
    std::string unit;
    std::string writtenUnit;
  };
  const Case cases[] = {{"plain", "plain"}, {"line\n", "line\\n"}, {"\x01", "\\u0001"}, {"\"\\", "\\\"\\\\"}};
  for (const Case& example : cases) {
    std::string text;
    std::string written = R"(["before",")";
    while (text.size() < 200 * 1024) {
      text += example.unit;
      written += example.writtenUnit;
    }
    written += R"("])";
    EXPECT_EQ(*writeJson(Json(JsonArray{Json("before"), Json(text)})), written) << example.writtenUnit;
  }
}

TEST(JsonWrite, TheExpectedSizeChangesNoByte) {
  const Json value(JsonObject{{"list", Json(JsonArray{Json("a/b"), Json(1), Json(JsonObject{{"k", Json(true)}})})}});
  const std::string unsized = *writeJson(value, {.escapeSlash = true});
  for (std::size_t expected : {std::size_t{1}, unsized.size() - 1, unsized.size(), std::size_t{1} << 20}) {
    EXPECT_EQ(*writeJson(value, {.escapeSlash = true, .expectedBytes = expected}), unsized) << expected;
  }
}

TEST(JsonWrite, IntegralDoublesStayNumbers) {
  for (double number : {1.0, 0.0, 1e21, 123456789.0, 0.1, 5e-324}) {
    const auto text = writeJson(Json(number));
    ASSERT_TRUE(text);
    const auto back = readJson(*text);
    ASSERT_TRUE(back) << *text;
    EXPECT_EQ(back->kind(), Json::Kind::number) << *text;
    EXPECT_EQ(*back->ifNumber(), number) << *text;
  }
  EXPECT_EQ(writeJson(Json(std::numeric_limits<double>::infinity())).error(), JsonWriteError::nonFiniteNumber);
  EXPECT_FALSE(writeJson(Json(JsonArray{Json(std::nan(""))})));
}

TEST(JsonRead, DecimalTextIsRoundedCorrectly) {
  // Shortest texts of doubles that a plain multiply-by-power-of-ten reading gets wrong.
  struct Case {
    const char* text;
    double value;
  };
  for (const Case& example : {Case{"1.3927926388013963e-143", 1.3927926388013963e-143},
                              Case{"5.409760742964738e+124", 5.409760742964738e+124},
                              Case{"2.2250738585072011e-308", 2.2250738585072011e-308},
                              Case{"-2.128409656321987e-239", -2.128409656321987e-239}}) {
    const auto read = readJson(example.text);
    ASSERT_TRUE(read && read->ifNumber()) << example.text;
    EXPECT_EQ(*read->ifNumber(), example.value) << example.text;
    EXPECT_EQ(*readJson(*writeJson(*read)), *read) << example.text;
  }
  const auto underflow = readJson("1e-400");
  ASSERT_TRUE(underflow && underflow->ifNumber());
  EXPECT_EQ(*underflow->ifNumber(), 0.0);
}

}  // namespace
}  // namespace foundation

namespace foundation {
namespace {

// Writes `value` through the piecewise writer, opening containers down to `streamedDepth` and writing
// whole values below it.
void writePiecewise(JsonTextWriter& writer, const Json& value, int streamedDepth) {
  if (streamedDepth == 0) return writer.value(value);
  if (const auto* array = value.ifArray()) {
    writer.beginArray();
    for (const auto& element : *array) writePiecewise(writer, element, streamedDepth - 1);
    return writer.endArray();
  }
  if (const auto* object = value.ifObject()) {
    writer.beginObject();
    for (const auto& [name, member] : *object) {
      writer.name(name);
      writePiecewise(writer, member, streamedDepth - 1);
    }
    return writer.endObject();
  }
  writer.value(value);
}

TEST(JsonTextWriter, WritesWhatWriteJsonWritesHoweverTheDocumentIsCut) {
  struct Case {
    const char* name;
    const char* document;
    bool escapeSlash;
  };
  const Case cases[] = {
      {"scalars", R"(["a/b",1,-2.5,true,false,null,18446744073709551615,1.0])", false},
      {"the slash escaped", R"({"a/b":["c/d",{"e/f":"g"}]})", true},
      {"empty containers at every depth", R"({"a":{},"b":[],"c":[{},[],[[]]],"d":{"e":{}}})", false},
      {"nested members and escapes", R"({"b":{"x":[1,{"y":"\u0001\n\""}],"w":2},"a":[[1,2],[3]]})", false},
      {"a scalar document", R"("only")", false},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const auto document = readJson(testCase.document);
    ASSERT_TRUE(document);
    JsonWriteOptions options;
    options.escapeSlash = testCase.escapeSlash;
    const auto whole = writeJson(*document, options);
    ASSERT_TRUE(whole);
    for (int depth = 0; depth <= 4; ++depth) {
      JsonTextWriter writer(options);
      writePiecewise(writer, *document, depth);
      EXPECT_EQ(std::move(writer).take(), whole) << "streamed to depth " << depth;
    }
  }
}

// `members` written by writeJsonMembers, its pieces joined.
std::expected<std::string, JsonWriteError> joinedMembers(const JsonObject& members, const JsonWriteOptions& options) {
  std::vector<JsonMemberReference> references;
  for (const auto& [name, value] : members) references.push_back({name, value});
  std::string joined;
  auto written = writeJsonMembers(
      references, [&joined](std::string_view piece) { joined += piece; }, options);
  if (!written) return std::unexpected(written.error());
  return joined;
}

// A string of `size` bytes that holds every kind of escape, at offsets that move along its length.
std::string escapeRichText(std::size_t size, char last = 'z') {
  static const std::string unit = std::string("a\"/\\\b\f\n\r\t\x01\x1f\x7f", 12) + "caf\xC3\xA9 \xF0\x9F\x98\x80 text";
  std::string text;
  while (text.size() < size) text += unit;
  text.resize(size);
  if (size > 0) text.back() = last;
  return text;
}

TEST(JsonWriteMembers, PiecesJoinedAreWhatWriteJsonWritesForTheObject) {
  const std::string large = escapeRichText(200'000);
  struct Case {
    std::string name;
    JsonObject members;
  };
  std::vector<Case> cases;
  cases.push_back({"scalars, nesting and escapes",
                   JsonObject{{"a", Json(JsonArray{Json("b/c"), Json(1), Json(-2.5), Json(nullptr)})},
                              {"d", Json(JsonObject{{"e\n", Json("\"q\"")}, {"f", Json(JsonObject{})}})},
                              {"g", Json(true)}}});
  cases.push_back({"no members", JsonObject{}});
  // The same long text in separate strings, as a call's value and its rendering hold it.
  cases.push_back({"a long string twice",
                   JsonObject{{"arguments", Json(JsonObject{{"value", Json(large)}})},
                              {"binding", Json(JsonObject{{"mode", Json("replace")}, {"value", Json(large)}})}}});
  // Equal lengths, the last byte apart: a repeat is the same text, not the same size.
  cases.push_back({"long strings that differ in their last byte",
                   JsonObject{{"a", Json(large)}, {"b", Json(escapeRichText(200'000, 'y'))}, {"c", Json(large)}}});
  cases.push_back({"a plain run longer than any piece",
                   JsonObject{{"a", Json(std::string(100'000, 'x'))}, {"b", Json(std::string(100'000, 'x'))}}});
  for (const std::size_t size : {4095, 4096, 16'383, 16'384, 16'385, 70'000, 1'200'000}) {
    cases.push_back(
        {"a repeat of " + std::to_string(size) + " bytes",
         JsonObject{{"a", Json(escapeRichText(size))}, {"b", Json("between")}, {"c", Json(escapeRichText(size))}}});
  }
  for (const auto& testCase : cases) {
    for (const bool escapeSlash : {false, true}) {
      SCOPED_TRACE(testing::Message() << testCase.name << ", escapeSlash " << escapeSlash);
      const JsonWriteOptions options{.escapeSlash = escapeSlash};
      EXPECT_EQ(joinedMembers(testCase.members, options), writeJson(Json(testCase.members), options));
    }
  }
}

TEST(JsonWriteMembers, ANonFiniteNumberFailsTheTextAfterALongString) {
  const JsonObject members{{"a", Json(escapeRichText(70'000))}, {"b", Json(std::numeric_limits<double>::quiet_NaN())}};
  EXPECT_EQ(joinedMembers(members, {}), std::unexpected(JsonWriteError::nonFiniteNumber));
}

TEST(JsonTextWriter, ANonFiniteNumberFailsTheText) {
  JsonTextWriter writer;
  writer.beginObject();
  writer.name("x");
  writer.value(Json(std::numeric_limits<double>::infinity()));
  writer.name("y");
  writer.value(Json(1));
  writer.endObject();
  EXPECT_EQ(std::move(writer).take(), std::unexpected(JsonWriteError::nonFiniteNumber));
}

}  // namespace
}  // namespace foundation
