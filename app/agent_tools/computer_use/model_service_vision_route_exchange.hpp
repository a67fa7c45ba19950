#pragma once
// The vision route of the model service as the view-image executor reaches it: the model service's tool
// exchange with the account's credential (see model_service_tool_exchange.hpp for the credential, the
// redirects and the refusals), the body held to the route's limit and a refusal shown as the account
// shows it.
#include <memory>

#include "app/account/model_service_exchange/model_service_tool_exchange.hpp"
#include "app/computer_use/vision/vision_route_exchanging.hpp"

namespace wayfern {

// The session the vision route is reached through: 60 seconds to connect, 120 for the whole exchange.
CorvaneURLSessionConfiguration visionRouteSessionConfiguration();

class ModelServiceVisionRouteExchange final : public VisionRouteExchanging {
 public:
  ModelServiceVisionRouteExchange(std::shared_ptr<CorvaneURLSession> session,
                                  std::shared_ptr<CorvaneAccessTokenProviding> tokens,
                                  MacOSCorvaneModelServiceRequestAuthorizer authorizer)
      : exchange_(std::move(session), std::move(tokens), std::move(authorizer),
                  ModelServiceLegacyTokenHeader::authorization) {}

  boost::asio::awaitable<std::expected<std::string, VisionRouteExchangeFailure>> post(
      std::string endpoint, const foundation::Json& body) override;

 private:
  ModelServiceToolExchange exchange_;
};

}  // namespace wayfern
