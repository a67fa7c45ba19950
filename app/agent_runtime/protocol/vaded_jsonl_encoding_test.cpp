#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "app/agent_runtime/protocol/vaded_jsonl_codec.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {

namespace {

using Failure = VadedProtocolFailure;
using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

constexpr std::int64_t kLimit = 134'217'728;
const VadedJSONLCodec kEncodingCodec(kLimit, 128, 1'048'576);

// A typed record encoded through its own toJSON, as callers pass request parameters.
struct ThreadStartParams {
  std::string cwd;
  double temperature = 0;
  std::optional<std::string> model;
};

foundation::Json toJSON(const ThreadStartParams& params) {
  return foundation::JsonObjectWriter()
      .set("cwd", params.cwd)
      .set("temperature", params.temperature)
      .setIfPresent("model", params.model)
      .done();
}

TEST(VadedJSONLEncoding, WritesEachRecordCanonically) {
  const Json params(JsonObject{{"b", Json(1)}, {"a", Json("x/y \xc3\xa9")}, {"c", Json(1.0)}});
  struct Case {
    std::string name;
    std::expected<std::string, Failure> line;
    std::string expected;
  };
  const Case cases[] = {
      {"request", encodeCanonicalJSONLine(VadedWireRequest{VadedRequestID::integer(2), "thread/start", params}, kLimit),
       "{\"id\":2,\"method\":\"thread/start\",\"params\":{\"a\":\"x/y \xc3\xa9\",\"b\":1,\"c\":1.0}}\n"},
      {"request with null params", encodeCanonicalJSONLine(VadedWireRequest{VadedRequestID::integer(3), "m", Json()}, kLimit),
       "{\"id\":3,\"method\":\"m\",\"params\":null}\n"},
      {"notification without params", encodeCanonicalJSONLine(VadedWireNotification{"initialized", std::nullopt}, kLimit),
       "{\"method\":\"initialized\"}\n"},
      {"notification with null params", encodeCanonicalJSONLine(VadedWireNotification{"m", Json()}, kLimit),
       "{\"method\":\"m\",\"params\":null}\n"},
      {"response to a string id", encodeCanonicalJSONLine(VadedWireResponse{VadedRequestID::string("abc"), Json(true)}, kLimit),
       "{\"id\":\"abc\",\"result\":true}\n"},
      {"response to an integer id", encodeCanonicalJSONLine(VadedWireResponse{VadedRequestID::integer(7), Json()}, kLimit),
       "{\"id\":7,\"result\":null}\n"},
      {"error without data",
       encodeCanonicalJSONLine(VadedWireError{VadedRequestID::integer(7), {-32601, "no such method", std::nullopt}}, kLimit),
       "{\"error\":{\"code\":-32601,\"message\":\"no such method\"},\"id\":7}\n"},
      {"error with data",
       encodeCanonicalJSONLine(VadedWireError{VadedRequestID::string("s"), {1, "m", Json(JsonArray{Json(1)})}}, kLimit),
       "{\"error\":{\"code\":1,\"data\":[1],\"message\":\"m\"},\"id\":\"s\"}\n"},
  };
  for (const Case& example : cases) {
    ASSERT_TRUE(example.line) << example.name << ": " << example.line.error().plainText();
    EXPECT_EQ(*example.line, example.expected) << example.name;
  }
}

TEST(VadedJSONLEncoding, TextThatIsNotUTF8IsNotJSON) {
  const auto invalid = std::unexpected(Failure::invalidJSON());
  EXPECT_EQ(encodeCanonicalJSONLine(VadedWireNotification{"m", Json("\xff")}, kLimit), invalid);
  EXPECT_EQ(encodeCanonicalJSONLine(VadedWireResponse{VadedRequestID::integer(1), Json(JsonObject{{"\xc3", Json(1)}})}, kLimit),
            invalid);
  EXPECT_EQ(encodeCanonicalJSONLine(VadedWireError{VadedRequestID::string("\xed\xa0\x80"), {1, "m", std::nullopt}}, kLimit),
            invalid);
}

TEST(VadedJSONLEncoding, NonFiniteNumbersAreNotJSON) {
  const Json infinite(JsonArray{Json(std::numeric_limits<double>::infinity())});
  const auto invalid = std::unexpected(Failure::invalidJSON());
  EXPECT_EQ(encodeCanonicalJSONLine(VadedWireRequest{VadedRequestID::integer(1), "m", infinite}, kLimit), invalid);
  EXPECT_EQ(encodeCanonicalJSONLine(VadedWireNotification{"m", infinite}, kLimit), invalid);
  EXPECT_EQ(encodeCanonicalJSONLine(VadedWireResponse{VadedRequestID::integer(1), Json(std::nan(""))}, kLimit), invalid);
  EXPECT_EQ(encodeCanonicalJSONLine(VadedWireError{VadedRequestID::integer(1), {1, "m", infinite}}, kLimit), invalid);
  EXPECT_EQ(encodeCanonicalJSONRequest(VadedRequestID::integer(1), "m", infinite, kEncodingCodec), invalid);
}

TEST(VadedJSONLEncoding, LineLimitCountsTheLineFeed) {
  const VadedWireNotification message{"initialized", std::nullopt};
  const std::string text = R"({"method":"initialized"})";
  const auto textBytes = static_cast<std::int64_t>(text.size());
  EXPECT_EQ(encodeCanonicalJSONLine(message, textBytes + 1), text + "\n");
  EXPECT_EQ(encodeCanonicalJSONLine(message, textBytes),
            std::unexpected(Failure::lineByteLimitExceeded(textBytes, textBytes + 1)));
  EXPECT_EQ(encodeCanonicalJSONRequest(VadedRequestID::integer(1), "m", Json(), VadedJSONLCodec(10, 128, 1'048'576)),
            std::unexpected(Failure::lineByteLimitExceeded(10, 36)));
}

TEST(VadedJSONLEncoding, RequestsNormaliseTheirParameters) {
  const auto id = VadedRequestID::integer(4);
  EXPECT_EQ(encodeCanonicalJSONRequest(id, "", Json(std::numeric_limits<double>::infinity()), kEncodingCodec),
            std::unexpected(Failure::invalidMethod()));

  const ThreadStartParams record{"/tmp/w", 0.5, std::nullopt};
  const auto fromRecord = encodeCanonicalJSONRequest(id, "thread/start", record, kEncodingCodec);
  ASSERT_TRUE(fromRecord);
  EXPECT_EQ(*fromRecord, "{\"id\":4,\"method\":\"thread/start\",\"params\":{\"cwd\":\"/tmp/w\",\"temperature\":0.5}}\n");
  const Json sameValue(JsonObject{{"temperature", Json(0.5)}, {"cwd", Json("/tmp/w")}});
  EXPECT_EQ(encodeCanonicalJSONRequest(id, "thread/start", sameValue, kEncodingCodec), fromRecord);
}

// `containers` arrays around one number: the number is enclosed by that many containers.
Json jsonlEncodingNestedNumber(int containers) {
  Json value(1);
  for (int level = 0; level < containers; ++level) value = Json(JsonArray{std::move(value)});
  return value;
}

TEST(VadedJSONLEncoding, RequestParametersAreBoundByTheCodecDepth) {
  const VadedJSONLCodec codec(kLimit, 32, 1'048'576);
  const auto id = VadedRequestID::integer(5);
  struct Case {
    std::string name;
    Json params;
    std::optional<Failure> failure;
  };
  const Case cases[] = {
      {"a value enclosed by the limit", jsonlEncodingNestedNumber(32), std::nullopt},
      {"a value enclosed by one more", jsonlEncodingNestedNumber(33), Failure::maximumDepthExceeded(32)},
      {"far deeper than the limit", jsonlEncodingNestedNumber(500), Failure::maximumDepthExceeded(32)},
      {"deep inside an object member", Json(JsonObject{{"a", Json(1)}, {"b", jsonlEncodingNestedNumber(32)}}),
       Failure::maximumDepthExceeded(32)},
  };
  for (const Case& example : cases) {
    const auto line = encodeCanonicalJSONRequest(id, "m", example.params, codec);
    if (example.failure) {
      EXPECT_EQ(line, std::unexpected(*example.failure)) << example.name;
    } else {
      EXPECT_TRUE(line) << example.name;
    }
  }
}

TEST(VadedJSONLEncoding, EncodedParametersGiveTheSameLineAsTheWholeRequest) {
  const Json cases[] = {
      Json(),
      Json(JsonArray{}),
      Json(JsonObject{}),
      Json("a/b \"q\" \x01 \xe2\x82\xac"),
      Json(JsonObject{{"z", Json(1.0)}, {"a", Json(JsonArray{Json(-0.0), Json(1e300), Json(18446744073709551615ULL)})},
                      {"m/n", Json(JsonObject{{"path", Json("/tmp/x")}})}}),
  };
  for (const Json& params : cases) {
    const auto id = VadedRequestID::string("r/1");
    const auto encoded = VadedEncodedParams::encode(params, kEncodingCodec.maximumJSONDepth());
    ASSERT_TRUE(encoded);
    const auto whole = encodeCanonicalJSONLine(VadedWireRequest{id, "thread/start", params}, kLimit);
    EXPECT_EQ(encodeCanonicalJSONRequest(id, "thread/start", *encoded, kLimit), whole);
    EXPECT_EQ(encoded->byteCountWithEscapedSlashes(),
              std::ssize(foundation::writeJson(params, {.escapeSlash = true}).value()));
  }
}

TEST(VadedJSONLEncoding, EncodedLinesDecodeToTheSameMessage) {
  const Json params(JsonObject{{"text", Json("tab\t quote\" slash/ \xe2\x82\xac \x01")},
                               {"numbers", Json(JsonArray{Json(-1), Json(0.1), Json(1e300), Json(18446744073709551615ULL)})}});
  struct Case {
    std::expected<std::string, Failure> line;
    VadedInboundEnvelope expected;
  };
  const Case cases[] = {
      {encodeCanonicalJSONLine(VadedWireRequest{VadedRequestID::string("r"), "m", params}, kLimit),
       VadedInboundEnvelope::ServerRequest{VadedRequestID::string("r"), "m", params}},
      {encodeCanonicalJSONLine(VadedWireNotification{"m", params}, kLimit), VadedInboundEnvelope::Notification{"m", params}},
      {encodeCanonicalJSONLine(VadedWireResponse{VadedRequestID::integer(9), params}, kLimit),
       VadedInboundEnvelope::Response{VadedRequestID::integer(9), params}},
      {encodeCanonicalJSONLine(VadedWireError{VadedRequestID::integer(9), {-1, "m", params}}, kLimit),
       VadedInboundEnvelope::Error{VadedRequestID::integer(9), -1, "m", params}},
  };
  for (const Case& example : cases) {
    ASSERT_TRUE(example.line);
    ASSERT_EQ(example.line->back(), '\n');
    const std::string_view line(example.line->data(), example.line->size() - 1);
    EXPECT_EQ(kEncodingCodec.decodeInboundLine(line), example.expected) << line;
  }
}

}  // namespace
}  // namespace wayfern
