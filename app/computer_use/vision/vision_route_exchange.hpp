#pragma once
// One POST of a request body to the vision route, the model service's tool exchange with the body at most
// 20 MiB and the answer read up to 2 MiB (see model_service_tool_exchange.hpp for the credential, the
// redirects and the refusals).
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "app/account/model_service_exchange/model_service_tool_exchange.hpp"
#include "app/computer_use/vision_codec/computer_vision_prepared_image.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

inline constexpr std::size_t kVisionRequestBodyLimit = 20'971'520;
inline constexpr std::size_t kVisionResponseBodyLimit = 2'097'152;

struct VisionRouteExchangeFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case, responseInvalid, requestTooLarge, responseTooLarge, transport, responseNotHTTP,
                               rejected);
  Case kind = Case::responseInvalid;
  std::int64_t value = 0;  // the limit, or the URL-loading error code
  std::optional<foundation::JsonObject> rejection;  // what the model may see of the refusal
};

// The session the vision route is reached through: 60 seconds to connect, 120 for the whole exchange.
CorvaneURLSessionConfiguration visionRouteSessionConfiguration();

class VisionRouteExchange {
 public:
  VisionRouteExchange(std::shared_ptr<CorvaneURLSession> session, std::shared_ptr<CorvaneAccessTokenProviding> tokens,
                      MacOSCorvaneModelServiceRequestAuthorizer authorizer)
      : exchange_(std::move(session), std::move(tokens), std::move(authorizer),
                  ModelServiceLegacyTokenHeader::authorization) {}

  // The current credential; nothing when there is none to use.
  boost::asio::awaitable<std::optional<CorvaneAccessToken>> credential() const;

  // The answer body of a successful exchange.
  boost::asio::awaitable<std::expected<std::string, VisionRouteExchangeFailure>> post(
      std::string endpoint, const GatewayJSONValue& body, CorvaneAccessToken credential) const;

 private:
  ModelServiceToolExchange exchange_;
};

}  // namespace wayfern
