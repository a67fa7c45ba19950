#include "app/agent_runtime/protocol/vaded_inbound_classification.hpp"

#include <gtest/gtest.h>

#include <string>

#include "app/agent_runtime/protocol/vaded_jsonl_codec.hpp"

namespace wayfern {
namespace {

using Envelope = VadedInboundEnvelope;
using Failure = VadedProtocolFailure;
using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

const VadedJSONLCodec kClassificationCodec(134'217'728, 128, 1'048'576);

VadedRequestID integerID(std::int64_t value) { return VadedRequestID::integer(value); }

TEST(VadedInboundClassification, EachLineGetsItsKindOrFailure) {
  struct Case {
    std::string line;
    std::expected<Envelope, Failure> expected;
  };
  const Case cases[] = {
      // The four kinds.
      {R"({"method":"m"})", Envelope::Notification{"m", std::nullopt}},
      {R"({"method":"m","params":null})", Envelope::Notification{"m", Json()}},
      {R"({"method":"m","params":[1],"extra":true})", Envelope::Notification{"m", Json(JsonArray{Json(1)})}},
      {R"({"id":"abc","method":"m","params":{}})", Envelope::ServerRequest{VadedRequestID::string("abc"), "m", Json(JsonObject{})}},
      {R"({"id":7,"method":"m"})", Envelope::ServerRequest{integerID(7), "m", std::nullopt}},
      {R"({"id":1,"result":null})", Envelope::Response{integerID(1), Json()}},
      {R"({"id":1,"result":{"a":1},"params":2})", Envelope::Response{integerID(1), Json(JsonObject{{"a", Json(1)}})}},
      {R"({"id":1,"error":{"code":-32600,"message":"bad","extra":1}})",
       Envelope::Error{integerID(1), -32600, "bad", std::nullopt}},
      {R"({"id":1,"error":{"code":5,"message":"","data":null},"params":1})", Envelope::Error{integerID(1), 5, "", Json()}},
      {R"({"id":"x","error":{"code":0,"message":"m","data":[1]}})",
       Envelope::Error{VadedRequestID::string("x"), 0, "m", Json(JsonArray{Json(1)})}},
      // Not an object, or carrying "jsonrpc" (checked before anything else about the members).
      {R"([{"method":"m"}])", std::unexpected(Failure::topLevelObjectRequired())},
      {R"({"jsonrpc":"2.0","id":1,"result":{}})", std::unexpected(Failure::jsonRPCHeaderMustBeOmitted())},
      {R"({"jsonrpc":null,"id":""})", std::unexpected(Failure::jsonRPCHeaderMustBeOmitted())},
      // "id": present but not an integer or a non-empty string.
      {R"({"id":"","method":"m"})", std::unexpected(Failure::invalidRequestID())},
      {R"({"id":null,"method":"m"})", std::unexpected(Failure::invalidRequestID())},
      {R"({"id":2.0,"method":"m"})", std::unexpected(Failure::invalidRequestID())},
      {R"({"id":1e0,"result":1})", std::unexpected(Failure::invalidRequestID())},
      {R"({"id":true,"result":1})", std::unexpected(Failure::invalidRequestID())},
      {R"({"id":[1],"result":1})", std::unexpected(Failure::invalidRequestID())},
      {R"({"id":{},"result":1})", std::unexpected(Failure::invalidRequestID())},
      {R"({"id":18446744073709551615,"result":1})", std::unexpected(Failure::invalidRequestID())},
      {R"({"id":null,"method":""})", std::unexpected(Failure::invalidRequestID())},
      // "method": present but not a non-empty string.
      {R"({"id":1,"method":""})", std::unexpected(Failure::invalidMethod())},
      {R"({"method":null})", std::unexpected(Failure::invalidMethod())},
      {R"({"method":1,"result":1})", std::unexpected(Failure::invalidMethod())},
      // Combinations outside the table.
      {R"({})", std::unexpected(Failure::invalidEnvelope())},
      {R"({"id":1})", std::unexpected(Failure::invalidEnvelope())},
      {R"({"params":1})", std::unexpected(Failure::invalidEnvelope())},
      {R"({"id":1,"result":1,"error":{"code":1,"message":"m"}})", std::unexpected(Failure::invalidEnvelope())},
      {R"({"id":1,"method":"m","result":1})", std::unexpected(Failure::invalidEnvelope())},
      {R"({"id":1,"method":"m","error":{"code":1,"message":"m"}})", std::unexpected(Failure::invalidEnvelope())},
      {R"({"method":"m","result":1})", std::unexpected(Failure::invalidEnvelope())},
      {R"({"method":"m","error":null})", std::unexpected(Failure::invalidEnvelope())},
      {R"({"result":1})", std::unexpected(Failure::invalidEnvelope())},
      {R"({"error":{"code":1,"message":"m"}})", std::unexpected(Failure::invalidEnvelope())},
      // Malformed error objects.
      {R"({"id":1,"error":null})", std::unexpected(Failure::invalidEnvelope())},
      {R"({"id":1,"error":"bad"})", std::unexpected(Failure::invalidEnvelope())},
      {R"({"id":1,"error":{}})", std::unexpected(Failure::invalidEnvelope())},
      {R"({"id":1,"error":{"message":"m"}})", std::unexpected(Failure::invalidEnvelope())},
      {R"({"id":1,"error":{"code":1.5,"message":"m"}})", std::unexpected(Failure::invalidEnvelope())},
      {R"({"id":1,"error":{"code":"1","message":"m"}})", std::unexpected(Failure::invalidEnvelope())},
      {R"({"id":1,"error":{"code":1}})", std::unexpected(Failure::invalidEnvelope())},
      {R"({"id":1,"error":{"code":1,"message":2}})", std::unexpected(Failure::invalidEnvelope())},
      {R"({"id":1,"error":{"code":1,"message":null}})", std::unexpected(Failure::invalidEnvelope())},
  };
  for (const Case& example : cases) {
    const auto decoded = kClassificationCodec.decodeInboundLine(example.line);
    if (example.expected) {
      ASSERT_TRUE(decoded) << example.line << ": " << decoded.error().plainText();
      EXPECT_EQ(*decoded, *example.expected) << example.line;
    } else {
      ASSERT_FALSE(decoded) << example.line;
      EXPECT_EQ(decoded.error(), example.expected.error()) << example.line << ": got " << decoded.error().plainText();
    }
  }
}

TEST(VadedInboundClassification, ClassifiesValuesBuiltInMemory) {
  EXPECT_EQ(classifyInboundValue(Json(JsonObject{{"method", Json("m")}})), Envelope(Envelope::Notification{"m", std::nullopt}));
  EXPECT_EQ(classifyInboundValue(Json(1)), std::unexpected(Failure::topLevelObjectRequired()));
}

}  // namespace
}  // namespace wayfern
