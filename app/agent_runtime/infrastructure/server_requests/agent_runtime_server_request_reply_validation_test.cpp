#include "app/agent_runtime/infrastructure/server_requests/agent_runtime_server_request_reply_validation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace wayfern {
namespace {

constexpr auto kMethod = AgentRuntimeServerRequestMethod::mcpElicitation;

// An object whose compact encoding {"a":"…"} is exactly `size` bytes.
VadedJSONValue replyOfEncodedSize(std::int64_t size) {
  return VadedJSONObject{{"a", std::string(static_cast<std::size_t>(size) - 8, 'x')}};
}

TEST(ServerRequestReplyValidation, AcceptsUpToTheLimitAndNamesTheMethodBeyondIt) {
  EXPECT_TRUE(validateServerRequestReply(VadedJSONObject{{"decision", "accept"}}, kMethod).has_value());
  EXPECT_TRUE(validateServerRequestReply(replyOfEncodedSize(kAgentRuntimeServerRequestReplyByteLimit), kMethod));
  EXPECT_EQ(validateServerRequestReply(replyOfEncodedSize(kAgentRuntimeServerRequestReplyByteLimit + 1), kMethod),
            std::unexpected(AgentRuntimeBusFailure::serverRequestReplyByteLimitExceeded(
                kMethod, kAgentRuntimeServerRequestReplyByteLimit, kAgentRuntimeServerRequestReplyByteLimit + 1)));
}

TEST(ServerRequestReplyValidation, CountsEscapedSlashesAndRefusesWhatCannotBeEncoded) {
  // Unescaped this reply is exactly the limit; the "/" written as "\\/" takes it one byte over.
  std::string text(static_cast<std::size_t>(kAgentRuntimeServerRequestReplyByteLimit) - 8, 'x');
  text.back() = '/';
  const auto slashed = validateServerRequestReply(VadedJSONObject{{"a", text}}, kMethod);
  ASSERT_FALSE(slashed.has_value());
  EXPECT_EQ(slashed.error().kind(), AgentRuntimeBusFailure::Case::serverRequestReplyByteLimitExceeded);

  for (const VadedJSONValue& unencodable :
       {VadedJSONValue(VadedJSONObject{{"score", std::nan("")}}),
        VadedJSONValue(VadedJSONObject{{"answer", std::string("caf\xC3")}}),
        VadedJSONValue(VadedJSONObject{{std::string("\xFF"), "accept"}})}) {
    EXPECT_EQ(validateServerRequestReply(unencodable, kMethod),
              std::unexpected(AgentRuntimeBusFailure::serverRequestReplyEncodingFailed(kMethod)));
  }
}

}  // namespace
}  // namespace wayfern
