#include <gtest/gtest.h>

#include "relay/body/json_object.hpp"
#include "relay/body/json_scanner.hpp"
#include "relay/body/model_from_body.hpp"
#include "relay/body/sse_frame_reader.hpp"

namespace relay {
namespace {

TEST(JsonObject, StrictReadingFailures) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"[]", "expected JSON object"},
      {"", "expected JSON object"},
      {"{\"a\":1,\"a\":2}", "duplicate object key"},
      {"{\"a\":1} {}", "trailing JSON"},
      {"{\"a\":}", "invalid character looking for beginning of value"},
      {"{\"a\":1", "unexpected end of JSON input"},
  };
  for (const auto& [input, failure] : cases) {
    const auto object = JsonObject::parse(input);
    ASSERT_FALSE(object.has_value()) << input;
    EXPECT_EQ(object.error(), failure) << input;
  }
  EXPECT_TRUE(JsonObject::parse("{}  \n")->empty());
}

TEST(JsonObject, KeepsRawValuesAndWritesNamesInOrder) {
  auto object = JsonObject::parse(R"({"z": [1, 2], "b":"x\u0041", "n":5, "o":{"k":null}})");
  ASSERT_TRUE(object.has_value());
  EXPECT_EQ(object->stringField("b"), "xA");
  for (const char* name : {"z", "n", "o", "missing"}) EXPECT_EQ(object->stringField(name), "") << name;
  object->putString("a", "q\"");
  EXPECT_EQ(object->encode(), R"({"a":"q\"","b":"x\u0041","n":5,"o":{"k":null},"z":[1, 2]})");
}

TEST(JsonScanner, PlainStringRunsEndAtTheFirstQuoteBackslashOrControlCharacter) {
  // Every stop byte at every offset of two eight-byte words and the tail after them, behind text that
  // holds bytes right next to the stops (0x1f is a stop, 0x20, 0x21, 0x5b, 0x5d, 0x7f and UTF-8 are not).
  const std::string filler = "a !#[]\x7f\xc3\xa9z";
  for (const char stop : {'"', '\\', '\x00', '\x1f', '\n'}) {
    for (std::size_t at = 0; at < 19; ++at) {
      std::string text;
      while (text.size() < at) text += filler[text.size() % filler.size()];
      text += stop;
      text += "\"\\";
      EXPECT_EQ(plainJsonStringRun(text), at) << "stop " << static_cast<int>(stop) << " at " << at;
    }
  }
  EXPECT_EQ(plainJsonStringRun(""), 0u);
  EXPECT_EQ(plainJsonStringRun(std::string(37, 'x')), 37u);
  EXPECT_EQ(plainJsonStringRun("\xe2\x82\xac\xf0\x9f\x98\x80 ~"), 9u);
}

TEST(JsonObject, DecodedStringsWithAndWithoutEscapes) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {R"("response.completed")", "response.completed"},
      {R"("")", ""},
      {R"("x\u0041\n")", "xA\n"},
      {"\"caf\xc3\xa9\"", "caf\xc3\xa9"},
      {"\"bad \xff byte\"", std::nullopt},
      {"\"tab\tinside\"", std::nullopt},
      {R"("open)", std::nullopt},
      {R"( "spaced" )", "spaced"},
      {R"("a" "b")", std::nullopt},
      {"5", std::nullopt},
  };
  for (const auto& [raw, decoded] : cases) EXPECT_EQ(decodeJsonString(raw), decoded) << raw;
}

TEST(ModelFromBody, TopLevelModelOnly) {
  const std::vector<std::pair<std::string, std::string>> failures = {
      {"{}", "model required"},
      {R"({"model":""})", "model required"},
      {R"({"model":5})", "model required"},
      {R"({"model":"a","model":"b"})", "duplicate model"},
      {R"({"x":{"model":"a"}})", "model required"},
      {R"([1])", "expected object"},
      {R"({"model":"a")", "invalid JSON"},
  };
  for (const auto& [body, failure] : failures) {
    const auto model = modelFromBody(body);
    ASSERT_FALSE(model.has_value()) << body;
    EXPECT_EQ(model.error(), failure) << body;
  }
  EXPECT_EQ(modelFromBody(R"( {"input":[{"model":"x"}],"model":"nlm-6-astra"} )").value(), "nlm-6-astra");
}

TEST(SSEFrameReader, FramesEndAtAnEmptyLine) {
  SSEFrameReader reader;
  reader.feed("data: a\n\ndata: b\r\n\r");
  EXPECT_EQ(std::get<SSEFrameReader::Frame>(reader.next(false)).bytes, "data: a\n\n");
  EXPECT_TRUE(std::holds_alternative<SSEFrameReader::NeedMore>(reader.next(false)));
  reader.feed("\n");
  EXPECT_EQ(std::get<SSEFrameReader::Frame>(reader.next(false)).bytes, "data: b\r\n\r\n");
  EXPECT_TRUE(std::holds_alternative<SSEFrameReader::EndOfStream>(reader.next(true)));
  reader.feed("data: c\n");
  EXPECT_EQ(std::get<SSEFrameReader::Failure>(reader.next(true)).text, "truncated SSE frame");
  SSEFrameReader big;
  big.feed("data: " + std::string(kSSEFrameLimit, 'x'));
  EXPECT_EQ(std::get<SSEFrameReader::Failure>(big.next(false)).text, "SSE frame limit exceeded");
}

}  // namespace
}  // namespace relay
