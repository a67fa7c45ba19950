#include "app/conversation/commands/server_requests/conversation_server_request_reply.hpp"

#include <gtest/gtest.h>

#include "app/agent_runtime/bus/testing/json_value.hpp"

namespace wayfern {
namespace {

const std::string kDigest(64, 'c');

std::string replyText(std::string_view requestID, std::string_view method = "item/fileChange/requestApproval",
                      std::string_view digest = kDigest, std::string_view result = R"("result": null)") {
  return R"({"requestID": )" + std::string(requestID) + R"(, "method": ")" + std::string(method) +
         R"(", "operationDigest": ")" + std::string(digest) + R"(")" + (result.empty() ? "" : ", ") +
         std::string(result) + "}";
}

TEST(ConversationServerRequestReply, DecodesTheFourMembersInOrder) {
  const auto integer = decodeServerRequestReply(testing::jsonValue(replyText("7")));
  const auto text = decodeServerRequestReply(testing::jsonValue(replyText(R"("7")", "mcpServer/elicitation/request")));

  ASSERT_TRUE(integer && text);
  EXPECT_EQ(integer->requestID, VadedRequestID::integer(7));
  EXPECT_EQ(text->requestID, VadedRequestID::string("7"));
  EXPECT_NE(integer->requestID, text->requestID);
  EXPECT_EQ(text->method, AgentRuntimeServerRequestMethod::mcpElicitation);
  EXPECT_TRUE(integer->result.isNull()) << "null is a valid answer";
}

TEST(ConversationServerRequestReply, RefusesEveryMalformedMember) {
  const std::string upper = std::string(63, 'c') + "C";
  for (const auto& text : {replyText("7.5"), replyText(R"("")"), replyText("true"), replyText("null"),
                           replyText("7", "item/fileChange/RequestApproval"), replyText("7", "item/tool/call"),
                           replyText("7", "item/fileChange/requestApproval", upper),
                           replyText("7", "item/fileChange/requestApproval", std::string(63, 'c')),
                           replyText("7", "item/fileChange/requestApproval", kDigest, ""), std::string("{}"),
                           std::string("[]")}) {
    EXPECT_FALSE(decodeServerRequestReply(testing::jsonValue(text))) << text;
  }
}

}  // namespace
}  // namespace wayfern
