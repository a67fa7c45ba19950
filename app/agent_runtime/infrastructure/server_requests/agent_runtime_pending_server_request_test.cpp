#include "app/agent_runtime/infrastructure/server_requests/agent_runtime_pending_server_request.hpp"

#include <gtest/gtest.h>

#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

TEST(AgentRuntimePendingServerRequestTest, ArrivesUnclaimedWithoutAnAutomaticAttempt) {
  const auto params = foundation::readJson(R"({"threadId":"t","turnId":"u"})").value();
  auto identity =
      AgentRuntimeServerRequestIdentity::init(VadedRequestID::integer(3), "mcpServer/elicitation/request", params);
  ASSERT_TRUE(identity.has_value());
  const foundation::ContinuousClock::time_point now{42s};
  const auto delivery = AgentRuntimeDelivery::notification("mcpServer/elicitation/request", params);

  const auto pending = AgentRuntimePendingServerRequest::received(*identity, delivery, now);

  EXPECT_EQ(pending.identity, *identity);
  EXPECT_EQ(pending.delivery, delivery);
  EXPECT_EQ(pending.receivedAt, now);
  EXPECT_EQ(pending.browserConnectionSetupClaimID, std::nullopt);
  EXPECT_FALSE(pending.browserConnectionSetupAutomaticAttempted);
}

}  // namespace
}  // namespace wayfern
