#include "app/runtime_composition/agent_runtime_tool_set.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include "app/agent_tools/web_research/records/web_search_executing.hpp"
#include "app/account/model_service_exchange/testing/fixed_access_token_provider.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "stand_ins/loopback_https/test_certificate_authority.hpp"
#include "stand_ins/maker_model_service/maker_model_service_stand_in.hpp"

namespace wayfern {
namespace {

TEST(AgentRuntimeToolSet, WebSearchReachesTheModelServiceWithTheAccountsToken) {
  boost::asio::io_context io;
  foundation::VirtualClock clock;
  stand_ins::MakerModelServiceStandIn service;
  foundation::BlockingExecutor readers;
  const auto compose = [&](std::shared_ptr<CorvaneAccessTokenProviding> tokens) {
    return composeAgentRuntimeToolSet({}, nullptr, {}, clock, io.get_executor(), nullptr,
                                      {.baseURL = "https://127.0.0.1:" + std::to_string(service.port()) + "/",
                                       .authentication = CorvaneModelServiceAuthentication::jwt("corvane-talvo"),
                                       .accessTokenProvider = std::move(tokens),
                                       .certificateAuthorityFile = stand_ins::testCaCertificate()},
                                      {.readers = readers});
  };
  const auto tools = compose(std::make_shared<testing::FixedAccessTokenProvider>(CorvaneAccessToken{"tool-token", CorvaneCredentialEpoch{3}}));
  ASSERT_NE(tools.webSearch, nullptr);
  const auto outcomes = foundation::testing::runToEnd(io, tools.webSearch->search({{"kestrels", 2}}));
  ASSERT_EQ(outcomes.size(), 1u);
  ASSERT_TRUE(std::holds_alternative<WebSearchResponse>(outcomes[0]));
  EXPECT_EQ(std::get<WebSearchResponse>(outcomes[0]).results.size(), 2u);
  ASSERT_EQ(service.requests().size(), 1u);
  EXPECT_EQ(service.requests()[0].target, "/api/v1/search");
  EXPECT_EQ(service.requests()[0].header("X-JWT-TOKEN"), "Bearer tool-token");

  // Never signed in: searches answer that there is no credential, and nothing is sent.
  const auto signedOut = compose(nullptr);
  const auto unavailable = foundation::testing::runToEnd(io, signedOut.webSearch->search({{"kestrels", 2}}));
  EXPECT_EQ(unavailable, std::vector<WebSearchOutcome>{WebSearchFailure::plain(WebSearchFailure::Case::credentialUnavailable)});
  EXPECT_EQ(service.requests().size(), 1u);
}

}  // namespace
}  // namespace wayfern
