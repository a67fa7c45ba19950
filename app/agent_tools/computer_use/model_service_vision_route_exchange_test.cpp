#include "app/agent_tools/computer_use/model_service_vision_route_exchange.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include "app/account/model_service_exchange/testing/fixed_access_token_provider.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "stand_ins/loopback_https/test_certificate_authority.hpp"
#include "stand_ins/maker_model_service/maker_model_service_stand_in.hpp"

namespace wayfern {
namespace {

TEST(ModelServiceVisionRouteExchange, SendsBodiesUpTo20MiBAndNothingLarger) {
  stand_ins::MakerModelServiceStandIn service;
  service.script(stand_ins::jsonAnswer(200, R"({"status":"completed"})"));
  auto configuration = visionRouteSessionConfiguration();
  configuration.certificateAuthorityFile = stand_ins::testCaCertificate();
  ModelServiceVisionRouteExchange exchange(
      std::make_shared<CorvaneURLSession>(configuration),
      std::make_shared<testing::FixedAccessTokenProvider>(CorvaneAccessToken{"access-2", CorvaneCredentialEpoch{1}}),
      MacOSCorvaneModelServiceRequestAuthorizer(CorvaneModelServiceAuthentication::legacyHeaders()));
  const std::string endpoint = "https://127.0.0.1:" + std::to_string(service.port()) + "/llm/v1/responses";
  boost::asio::io_context io;
  const foundation::Json small(std::string(1000, 'a'));
  ASSERT_TRUE(foundation::testing::runToEnd(io, exchange.post(endpoint, small)));
  ASSERT_EQ(service.requests().size(), 1u);
  EXPECT_EQ(service.requests()[0].body.size(), 1002u);

  // A JSON string is its text and two quotes: a body of exactly the limit is sent whole.
  service.script(stand_ins::jsonAnswer(200, R"({"status":"completed"})"));
  const foundation::Json atTheLimit(std::string(kVisionRequestBodyLimit - 2, 'a'));
  ASSERT_TRUE(foundation::testing::runToEnd(io, exchange.post(endpoint, atTheLimit)));
  ASSERT_EQ(service.requests().size(), 2u);
  EXPECT_EQ(service.requests()[1].body.size(), kVisionRequestBodyLimit);

  const foundation::Json overTheLimit(std::string(kVisionRequestBodyLimit - 1, 'a'));
  const auto refused = foundation::testing::runToEnd(io, exchange.post(endpoint, overTheLimit));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, VisionRouteExchangeFailure::Case::requestTooLarge);
  EXPECT_EQ(refused.error().value, 20'971'520);
  EXPECT_EQ(service.requests().size(), 2u);
}

TEST(ModelServiceVisionRouteExchange, SendsNothingWithoutACredentialAndShowsARefusalAsTheAccountDoes) {
  stand_ins::MakerModelServiceStandIn service;
  auto configuration = visionRouteSessionConfiguration();
  configuration.certificateAuthorityFile = stand_ins::testCaCertificate();
  const auto tokens = std::make_shared<testing::FixedAccessTokenProvider>(std::nullopt);
  ModelServiceVisionRouteExchange exchange(std::make_shared<CorvaneURLSession>(configuration), tokens,
                                           MacOSCorvaneModelServiceRequestAuthorizer(
                                               CorvaneModelServiceAuthentication::legacyHeaders()));
  const std::string endpoint = "https://127.0.0.1:" + std::to_string(service.port()) + "/llm/v1/responses";
  boost::asio::io_context io;
  const foundation::Json body(foundation::JsonObject{{"input", "x"}});
  const auto signedOut = foundation::testing::runToEnd(io, exchange.post(endpoint, body));
  ASSERT_FALSE(signedOut);
  EXPECT_EQ(signedOut.error().kind, VisionRouteExchangeFailure::Case::credentialUnavailable);
  EXPECT_TRUE(service.requests().empty());

  tokens->replaceToken(CorvaneAccessToken{"access-3", CorvaneCredentialEpoch{2}});
  service.script(stand_ins::jsonAnswer(429, R"({"error": {"code": "rate_limit", "message": "slow down", "type": "t"}})"));
  const auto refused = foundation::testing::runToEnd(io, exchange.post(endpoint, body));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, VisionRouteExchangeFailure::Case::rejected);
  ASSERT_TRUE(refused.error().rejection);
  CorvaneMeterProxyErrorEvidence evidence =
      CorvaneMeterProxyErrorEvidence::init(429, R"({"error": {"code": "rate_limit", "message": "slow down", "type": "t"}})");
  foundation::JsonObject shown;
  addModelFacingEvidence(shown, evidence);
  EXPECT_EQ(*refused.error().rejection, shown);
  EXPECT_FALSE(refused.error().rejection->contains("message"));
}

}  // namespace
}  // namespace wayfern
