#include "app/agent_runtime/protocol/vaded_jsonl_codec.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wayfern {
namespace {

using Failure = VadedProtocolFailure;
using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

// The limits the app-server process uses for the initialize exchange and for the client.
const VadedJSONLCodec kHandshake(65'536, 32, 2'048);
const VadedJSONLCodec kClient(134'217'728, 128, 1'048'576);

std::string nestedArrays(int depth, const std::string& innermost) {
  return std::string(static_cast<std::size_t>(depth), '[') + innermost + std::string(static_cast<std::size_t>(depth), ']');
}

std::string notificationWithParams(const std::string& params) { return R"({"method":"m","params":)" + params + "}"; }

// An object of `valueCount` values: itself and "method" plus numbered members.
std::string objectOfValues(int valueCount) {
  std::string line = R"({"method":"m")";
  for (int index = 0; index < valueCount - 2; ++index) line += ",\"k" + std::to_string(index) + "\":" + std::to_string(index);
  return line + "}";
}

VadedInboundEnvelope notification(std::optional<Json> params) {
  return VadedInboundEnvelope::Notification{"m", std::move(params)};
}

struct LineDecodeCase {
  std::string name;
  const VadedJSONLCodec& codec;
  std::string line;
  std::expected<VadedInboundEnvelope, Failure> expected;
};

void expectDecodes(const std::vector<LineDecodeCase>& cases) {
  for (const LineDecodeCase& example : cases) {
    const auto decoded = example.codec.decodeInboundLine(example.line);
    if (example.expected) {
      ASSERT_TRUE(decoded) << example.name << ": " << decoded.error().plainText();
      EXPECT_EQ(*decoded, *example.expected) << example.name;
    } else {
      ASSERT_FALSE(decoded) << example.name;
      EXPECT_EQ(decoded.error(), example.expected.error())
          << example.name << ": got " << decoded.error().plainText() << ", want " << example.expected.error().plainText();
    }
  }
}

TEST(VadedJSONLCodecDecode, LineChecksComeFirstInOrder) {
  const VadedJSONLCodec twenty(20, 32, 2'048);
  const std::string twentyBytes = R"({"method":"abcdefg"})";
  ASSERT_EQ(twentyBytes.size(), 20u);
  expectDecodes({
      {"empty line", kClient, "", std::unexpected(Failure::emptyLine())},
      {"only spaces", kClient, "   ", std::unexpected(Failure::invalidJSON())},
      {"exactly the limit", twenty, twentyBytes, VadedInboundEnvelope::Notification{"abcdefg", std::nullopt}},
      {"one byte over", twenty, R"({"method":"abcdefgh"})", std::unexpected(Failure::lineByteLimitExceeded(20, 21))},
      {"length before UTF-8", twenty, std::string(25, '\xff'), std::unexpected(Failure::lineByteLimitExceeded(20, 25))},
      {"stray byte", kClient, "\xff", std::unexpected(Failure::invalidUTF8())},
      {"truncated sequence", kClient, "{\"method\":\"\xc3\"}", std::unexpected(Failure::invalidUTF8())},
      {"overlong", kClient, "{\"method\":\"\xc0\xaf\"}", std::unexpected(Failure::invalidUTF8())},
      {"surrogate", kClient, "{\"method\":\"\xed\xa0\x80\"}", std::unexpected(Failure::invalidUTF8())},
      {"UTF-8 before syntax", kClient, "{\xff", std::unexpected(Failure::invalidUTF8())},
      {"UTF-8 before a later duplicate", kClient, "{\"a\":1,\"a\":2}\xff", std::unexpected(Failure::invalidUTF8())},
      {"UTF-8 before depth", kHandshake, nestedArrays(33, "1") + "\xff", std::unexpected(Failure::invalidUTF8())},
      {"UTF-8 of trailing bytes", kClient, "{\"method\":\"m\"}\xc3", std::unexpected(Failure::invalidUTF8())},
      {"UTF-8 inside a number run", kClient, notificationWithParams("1\xff"), std::unexpected(Failure::invalidUTF8())},
      {"valid UTF-8 inside a number run", kClient, notificationWithParams("1\xc3\xa9"),
       std::unexpected(Failure::invalidJSON())},
  });
}

TEST(VadedJSONLCodecDecode, WhitespaceAroundTheValue) {
  expectDecodes({
      {"leading whitespace", kClient, " \t\r\n{\"method\":\"m\"}", notification(std::nullopt)},
      {"trailing carriage return", kClient, "{\"method\":\"m\"}\r", notification(std::nullopt)},
      {"trailing blanks", kClient, "{\"method\":\"m\"} \t ", notification(std::nullopt)},
      {"trailing byte", kClient, "{\"method\":\"m\"}x", std::unexpected(Failure::invalidJSON())},
      {"second value", kClient, "{\"method\":\"m\"} {}", std::unexpected(Failure::invalidJSON())},
      {"carriage return alone", kClient, "\r", std::unexpected(Failure::invalidJSON())},
  });
}

TEST(VadedJSONLCodecDecode, SyntaxTheScanOrTheParserRefuses) {
  const auto invalid = std::unexpected(Failure::invalidJSON());
  expectDecodes({
      {"trailing comma in array", kClient, notificationWithParams("[1,]"), invalid},
      {"trailing comma in object", kClient, R"({"method":"m",})", invalid},
      {"comma first in array", kClient, notificationWithParams("[,1]"), invalid},
      {"missing comma", kClient, notificationWithParams("[1 2]"), invalid},
      {"leading zero", kClient, notificationWithParams("01"), invalid},
      {"lone minus", kClient, notificationWithParams("-"), invalid},
      {"fraction without digits", kClient, notificationWithParams("1."), invalid},
      {"exponent without digits", kClient, notificationWithParams("1e"), invalid},
      {"plus sign", kClient, notificationWithParams("+1"), invalid},
      {"hexadecimal", kClient, notificationWithParams("0x10"), invalid},
      {"not finite", kClient, notificationWithParams("1e400"), invalid},
      {"misspelled true", kClient, notificationWithParams("tru"), invalid},
      {"misspelled null", kClient, notificationWithParams("nul"), invalid},
      {"capitalised literal", kClient, notificationWithParams("True"), invalid},
      {"literal with tail", kClient, notificationWithParams("falsey"), invalid},
      {"tab inside string", kClient, notificationWithParams("\"a\tb\""), invalid},
      {"control byte inside string", kClient, notificationWithParams("\"a\x01\""), invalid},
      {"escape outside the list", kClient, notificationWithParams(R"("\q")"), invalid},
      {"escaped apostrophe", kClient, notificationWithParams(R"("\'")"), invalid},
      {"upper-case u escape", kClient, notificationWithParams(R"("\U0041")"), invalid},
      {"short u escape", kClient, notificationWithParams(R"("\u12")"), invalid},
      {"u escape with a non-hex digit", kClient, notificationWithParams(R"("\u12G4")"), invalid},
      {"lone surrogate escape in a value", kClient, notificationWithParams(R"("\ud800")"), invalid},
      {"unterminated string", kClient, R"({"method":"m)", invalid},
      {"backslash at the end", kClient, R"({"method":"m\)", invalid},
      {"unterminated object", kClient, R"({"method":"m")", invalid},
      {"object ends after comma", kClient, R"({"method":"m",)", invalid},
      {"object ends after brace", kClient, "{", invalid},
      {"array ends after bracket", kClient, notificationWithParams("["), invalid},
      {"name not a string", kClient, R"({method:"m"})", invalid},
      {"missing colon", kClient, R"({"method" "m"})", invalid},
      {"closing bracket alone", kClient, "]", invalid},
      {"mismatched closer", kClient, notificationWithParams("[1}"), invalid},
      {"name escape that is half a surrogate pair", kClient, R"({"method":"m","\ud800":1})", invalid},
      {"name escape with a low surrogate first", kClient, R"({"method":"m","\udc00":1})", invalid},
      {"name escape with an unpaired high surrogate", kClient, R"({"method":"m","\ud800\u0041":1})", invalid},
  });
}

TEST(VadedJSONLCodecDecode, EscapesTheScanAccepts) {
  expectDecodes({
      {"every single-byte escape", kClient, notificationWithParams(R"("\"\\\/\b\f\n\r\t")"),
       notification(Json("\"\\/\b\f\n\r\t"))},
      {"u escapes in either case", kClient, notificationWithParams(R"("\u00e9\u00C9")"),
       notification(Json("\xc3\xa9\xc3\x89"))},
      {"surrogate pair", kClient, notificationWithParams(R"("\ud83d\ude00")"), notification(Json("\xf0\x9f\x98\x80"))},
      {"surrogate pair in a name", kClient, notificationWithParams(R"({"\ud83d\ude00":1})"),
       notification(Json(JsonObject{{"\xf0\x9f\x98\x80", Json(1)}}))},
      {"raw UTF-8", kClient, notificationWithParams("\"\xe2\x82\xac\""), notification(Json("\xe2\x82\xac"))},
  });
}

TEST(VadedJSONLCodecDecode, DepthLimit) {
  const VadedJSONLCodec depthOneTwoNodes(1'000, 1, 2);
  expectDecodes({
      {"33 empty arrays", kHandshake, nestedArrays(33, ""), std::unexpected(Failure::topLevelObjectRequired())},
      {"a number inside 33 arrays", kHandshake, nestedArrays(33, "1"),
       std::unexpected(Failure::maximumDepthExceeded(32))},
      {"an empty object at the deepest level", kHandshake, nestedArrays(32, "{}"),
       std::unexpected(Failure::topLevelObjectRequired())},
      {"depth is checked before the count", depthOneTwoNodes, "[[[1]]]", std::unexpected(Failure::maximumDepthExceeded(1))},
  });
}

TEST(VadedJSONLCodecDecode, DepthLimitInsideAnObject) {
  // "params" sits at depth 1, so 31 arrays put the number at depth 32 and 32 arrays at 33.
  const auto accepted = kHandshake.decodeInboundLine(notificationWithParams(nestedArrays(31, "1")));
  ASSERT_TRUE(accepted);
  const auto refused = kHandshake.decodeInboundLine(notificationWithParams(nestedArrays(32, "1")));
  EXPECT_EQ(refused, std::unexpected(Failure::maximumDepthExceeded(32)));
}

TEST(VadedJSONLCodecDecode, NodeCountLimit) {
  const VadedJSONLCodec threeNodes(1'000, 10, 3);
  expectDecodes({
      {"2,048 values", kHandshake, objectOfValues(2'048), notification(std::nullopt)},
      {"2,049 values", kHandshake, objectOfValues(2'049), std::unexpected(Failure::maximumNodeCountExceeded(2'048))},
      {"names do not count", threeNodes, notificationWithParams("1"), notification(Json(1))},
      {"every value counts", threeNodes, notificationWithParams("[]"), notification(Json(JsonArray{}))},
      {"a fourth value", threeNodes, notificationWithParams("[1]"), std::unexpected(Failure::maximumNodeCountExceeded(3))},
  });
}

TEST(VadedJSONLCodecDecode, DuplicateMemberNames) {
  const auto duplicate = std::unexpected(Failure::duplicateObjectKey());
  std::string manyNames = "{";
  for (int index = 0; index < 40; ++index) manyNames += "\"k" + std::to_string(index) + "\":1,";
  expectDecodes({
      {"repeated name", kClient, R"({"method":"m","method":"n"})", duplicate},
      {"repeated through a u escape", kClient, R"({"method":"m","\u006dethod":"n"})", duplicate},
      {"repeated through a slash escape", kClient, notificationWithParams(R"({"a/b":1,"a\/b":2})"), duplicate},
      {"precomposed and combining spellings", kClient, notificationWithParams("{\"\xc3\xa9\":1,\"e\\u0301\":2}"),
       duplicate},
      {"combining spelling in raw bytes", kClient, notificationWithParams("{\"e\xcc\x81\":1,\"\\u00e9\":2}"), duplicate},
      {"repeated in a large object", kClient, notificationWithParams(manyNames + "\"k7\":2}"), duplicate},
      {"escaped repeat in a large object", kClient, notificationWithParams(manyNames + "\"k\\u0037\":2}"), duplicate},
      {"repeat reported before a later syntax error", kClient, R"({"a":1,"a":2,})", duplicate},
      {"same name in sibling objects", kClient, notificationWithParams(R"({"a":{"a":1},"b":{"a":2}})"),
       notification(Json(JsonObject{{"a", Json(JsonObject{{"a", Json(1)}})}, {"b", Json(JsonObject{{"a", Json(2)}})}}))},
      {"same name in objects of an array", kClient, notificationWithParams(R"([{"a":1},{"a":1}])"),
       notification(Json(JsonArray{Json(JsonObject{{"a", Json(1)}}), Json(JsonObject{{"a", Json(1)}})}))},
      {"inner names do not leak outwards", kClient, notificationWithParams(R"({"a":{"b":1},"b":2})"),
       notification(Json(JsonObject{{"a", Json(JsonObject{{"b", Json(1)}})}, {"b", Json(2)}}))},
      {"different letters stay apart", kClient, notificationWithParams("{\"e\":1,\"\xc3\xa9\":2}"),
       notification(Json(JsonObject{{"e", Json(1)}, {"\xc3\xa9", Json(2)}}))},
  });
}

TEST(VadedJSONLCodecDecode, ConversionKeepsKinds) {
  const auto decoded = kClient.decodeInboundLine(notificationWithParams(
      R"({"int":1,"fraction":1.0,"exponent":1e2,"bool":true,"null":null,"text":"a\/b","array":[1,"x"],)"
      R"("negativeZero":-0,"smallest":-9223372036854775808,"unsigned":18446744073709551615,)"
      R"("beyond":18446744073709551616})"));
  ASSERT_TRUE(decoded) << decoded.error().plainText();
  const Json expected(JsonObject{
      {"int", Json(1)},
      {"fraction", Json(1.0)},
      {"exponent", Json(100.0)},
      {"bool", Json(true)},
      {"null", Json()},
      {"text", Json("a/b")},
      {"array", Json(JsonArray{Json(1), Json("x")})},
      {"negativeZero", Json(0)},
      {"smallest", Json(static_cast<long long>(INT64_MIN))},
      {"unsigned", Json(18446744073709551615ULL)},
      {"beyond", Json(18446744073709551616.0)},
  });
  EXPECT_EQ(decoded->ifNotification()->params, expected);
  const JsonObject& params = *decoded->ifNotification()->params->ifObject();
  EXPECT_NE(params.at("int"), params.at("fraction"));
  EXPECT_EQ(params.at("int").kind(), Json::Kind::integer);
  EXPECT_EQ(params.at("exponent").kind(), Json::Kind::number);
  EXPECT_EQ(params.at("bool").kind(), Json::Kind::boolean);
}

TEST(VadedJSONLCodecDecode, TopLevelScalarsPassTheScanAndFailClassification) {
  for (const char* line : {"true", "1", "-2.5", "\"text\"", "null", "[]"}) {
    EXPECT_EQ(kClient.decodeInboundLine(line), std::unexpected(Failure::topLevelObjectRequired())) << line;
  }
}

TEST(VadedJSONLCodecDeathTest, LimitsBelowOneAbort) {
  EXPECT_DEATH(VadedJSONLCodec(0, 1, 1), "");
  EXPECT_DEATH(VadedJSONLCodec(1, 0, 1), "");
  EXPECT_DEATH(VadedJSONLCodec(1, 1, -1), "");
  EXPECT_DEATH((void)VadedJSONLCodec::scanStrictJSONValue("1", 0, {0, 1}), "");
  EXPECT_DEATH((void)VadedJSONLCodec::scanStrictJSONValue("1", 0, {1, 0}), "");
}

}  // namespace
}  // namespace wayfern
