#include "app/computer_use/vision/vision_route_exchange.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include "app/account/model_service_exchange/testing/fixed_access_token_provider.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "stand_ins/loopback_https/test_certificate_authority.hpp"
#include "stand_ins/maker_model_service/maker_model_service_stand_in.hpp"

namespace wayfern {
namespace {

TEST(VisionRouteExchange, SendsBodiesUpTo20MiBAndNothingLarger) {
  stand_ins::MakerModelServiceStandIn service;
  service.script(stand_ins::jsonAnswer(200, R"({"status":"completed"})"));
  auto configuration = visionRouteSessionConfiguration();
  configuration.certificateAuthorityFile = stand_ins::testCaCertificate();
  const VisionRouteExchange exchange(std::make_shared<CorvaneURLSession>(configuration),
                                     std::make_shared<testing::FixedAccessTokenProvider>(CorvaneAccessToken{"access-2", CorvaneCredentialEpoch{1}}),
                                     MacOSCorvaneModelServiceRequestAuthorizer(
                                         CorvaneModelServiceAuthentication::legacyHeaders()));
  const std::string endpoint = "https://127.0.0.1:" + std::to_string(service.port()) + "/llm/v1/responses";
  boost::asio::io_context io;
  const GatewayJSONValue small(std::string(1000, 'a'));
  ASSERT_TRUE(foundation::testing::runToEnd(
      io, exchange.post(endpoint, small, CorvaneAccessToken{"access-2", CorvaneCredentialEpoch{1}})));
  ASSERT_EQ(service.requests().size(), 1u);
  EXPECT_EQ(service.requests()[0].body.size(), 1002u);

  // A JSON string is its text and two quotes: a body of exactly the limit is sent whole.
  service.script(stand_ins::jsonAnswer(200, R"({"status":"completed"})"));
  const GatewayJSONValue atTheLimit(std::string(kVisionRequestBodyLimit - 2, 'a'));
  ASSERT_TRUE(foundation::testing::runToEnd(
      io, exchange.post(endpoint, atTheLimit, CorvaneAccessToken{"access-2", CorvaneCredentialEpoch{1}})));
  ASSERT_EQ(service.requests().size(), 2u);
  EXPECT_EQ(service.requests()[1].body.size(), kVisionRequestBodyLimit);

  const GatewayJSONValue overTheLimit(std::string(kVisionRequestBodyLimit - 1, 'a'));
  const auto refused = foundation::testing::runToEnd(
      io, exchange.post(endpoint, overTheLimit, CorvaneAccessToken{"access-2", CorvaneCredentialEpoch{1}}));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, VisionRouteExchangeFailure::Case::requestTooLarge);
  EXPECT_EQ(refused.error().value, 20'971'520);
  EXPECT_EQ(service.requests().size(), 2u);
}

}  // namespace
}  // namespace wayfern
