#include "app/agent_runtime/infrastructure/server_requests/agent_runtime_pending_server_request.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

TEST(AgentRuntimePendingServerRequestTest, ABrowserSetupCandidateIsAnElicitationThatSaysSo) {
  struct Case {
    std::string method;
    std::string params;
    bool serverRequestDelivery;
    bool candidate;
  };
  const std::vector<Case> cases{
      {"mcpServer/elicitation/request", R"({"_meta":{"corvane_talvo_interaction_kind":"browser_setup"}})", true, true},
      // Nothing else is looked at: another server still makes a candidate.
      {"mcpServer/elicitation/request",
       R"({"serverName":"other","_meta":{"corvane_talvo_interaction_kind":"browser_setup"}})", true, true},
      {"mcpServer/elicitation/request", R"({"_meta":{"corvane_talvo_interaction_kind":"other"}})", true, false},
      {"mcpServer/elicitation/request", R"({"_meta":"browser_setup"})", true, false},
      {"mcpServer/elicitation/request", R"({})", true, false},
      {"mcpServer/elicitation/request", R"({"_meta":{"corvane_talvo_interaction_kind":"browser_setup"}})", false, false},
      {"item/tool/requestUserInput",
       R"({"turnId":"u","itemId":"i","_meta":{"corvane_talvo_interaction_kind":"browser_setup"}})", true, false},
  };
  for (const auto& testCase : cases) {
    auto params = foundation::readJson(testCase.params).value();
    (*params.ifObject())["threadId"] = "t";
    auto identity = AgentRuntimeServerRequestIdentity::init(VadedRequestID::integer(1), testCase.method, params).value();
    auto delivery = testCase.serverRequestDelivery ? AgentRuntimeDelivery::serverRequest(identity, params)
                                                   : AgentRuntimeDelivery::notification(testCase.method, params);
    const auto pending = AgentRuntimePendingServerRequest::received(identity, delivery, {});
    EXPECT_EQ(pending.isBrowserConnectionSetupCandidate(), testCase.candidate) << testCase.params;
  }
}

}  // namespace
}  // namespace wayfern
