#include "stand_ins/app_server/inbound_message.hpp"

#include <gtest/gtest.h>

namespace stand_in {
namespace {

TEST(InboundMessage, ClassifiesRequestsNotificationsAndReplies) {
  const foundation::JsonObject params{{"a", Json(1)}};
  const struct {
    std::string line;
    InboundMessage expected;
  } cases[] = {
      {R"({"id":1,"method":"initialize","params":{"a":1}})", InboundRequest{Json(1), "initialize", Json(params)}},
      {R"({"id":"x","method":"m"})", InboundRequest{Json("x"), "m", std::nullopt}},
      {R"({"method":"initialized"})", InboundNotification{"initialized", std::nullopt}},
      {R"({"method":"n","params":null})", InboundNotification{"n", Json()}},
      {R"({"id":7,"result":null})", InboundReply{Json(7), Json(), std::nullopt}},
      {R"({"error":{"code":1,"message":"no"},"id":"s"})",
       InboundReply{Json("s"), std::nullopt,
                    Json(foundation::JsonObject{{"code", Json(1)}, {"message", Json("no")}})}},
      {"{\"id\":2,\"result\":{}}\r", InboundReply{Json(2), Json(foundation::JsonObject{}), std::nullopt}},
  };
  for (const auto& [line, expected] : cases) {
    const auto message = classifyInboundLine(line);
    ASSERT_TRUE(message.has_value()) << line << ": " << message.error().reason;
    EXPECT_EQ(*message, expected) << line;
  }
}

TEST(InboundMessage, RefusesMalformedLinesWithAReason) {
  const struct {
    std::string line;
    std::string reason;
  } cases[] = {
      {"", "empty line"},
      {"{", "not JSON: "},
      {R"({"a":1,"a":2})", "not JSON: "},
      {"[1]", "not a JSON object"},
      {R"({"id":1,"jsonrpc":"2.0","result":1})", "carries a \"jsonrpc\" member"},
      {R"({"id":"","method":"m"})", "\"id\" is neither an integer nor a non-empty string"},
      {R"({"id":2.0,"result":1})", "\"id\" is neither an integer nor a non-empty string"},
      {R"({"id":null,"result":1})", "\"id\" is neither an integer nor a non-empty string"},
      {R"({"method":""})", "\"method\" is not a non-empty string"},
      {R"({"method":null})", "\"method\" is not a non-empty string"},
      {R"({"id":1})", "neither a request, a notification nor a reply"},
      {"{}", "neither a request, a notification nor a reply"},
      {R"({"id":1,"result":1,"error":{}})", "neither a request, a notification nor a reply"},
      {R"({"id":1,"method":"m","result":1})", "neither a request, a notification nor a reply"},
      {R"({"result":1})", "neither a request, a notification nor a reply"},
  };
  for (const auto& [line, reason] : cases) {
    const auto message = classifyInboundLine(line);
    ASSERT_FALSE(message.has_value()) << line;
    EXPECT_TRUE(message.error().reason.starts_with(reason)) << line << " gave: " << message.error().reason;
  }
}

}  // namespace
}  // namespace stand_in
