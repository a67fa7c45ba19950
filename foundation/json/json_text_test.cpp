#include "foundation/json/json_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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
