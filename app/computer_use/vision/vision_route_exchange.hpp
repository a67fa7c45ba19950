#pragma once
// One POST of a request body to the vision route: authorised with the account token in the headers the
// model-service authentication names, the body at most 20 MiB, the answer read up to 2 MiB, redirects
// never followed, and a refusal (any status outside 200-299, or an error the service reports inside a
// 2xx answer) carrying the service's evidence. A refusal that says the credential is invalid is
// reported to the token provider first, so that the next request gets a new credential.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "app/account/account_client/api/corvane_url_session.hpp"
#include "app/account/account_client/api/macos_corvane_model_service_request_authorizer.hpp"
#include "app/shared_values/account/corvane_access_token_providing.hpp"
#include "app/account/model_service/corvane_meter_proxy_error_evidence.hpp"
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
  std::optional<CorvaneMeterProxyErrorEvidence> rejection;
};

// The session the vision route is reached through: 60 seconds to connect, 120 for the whole exchange.
CorvaneURLSessionConfiguration visionRouteSessionConfiguration();

class VisionRouteExchange {
 public:
  VisionRouteExchange(std::shared_ptr<CorvaneURLSession> session, std::shared_ptr<CorvaneAccessTokenProviding> tokens,
                      MacOSCorvaneModelServiceRequestAuthorizer authorizer)
      : session_(std::move(session)), tokens_(std::move(tokens)), authorizer_(std::move(authorizer)) {}

  // The current credential; nothing when there is none to use.
  boost::asio::awaitable<std::optional<CorvaneAccessToken>> credential() const;

  // The answer body of a successful exchange.
  boost::asio::awaitable<std::expected<std::string, VisionRouteExchangeFailure>> post(
      std::string endpoint, const GatewayJSONValue& body, CorvaneAccessToken credential) const;

 private:
  std::shared_ptr<CorvaneURLSession> session_;
  std::shared_ptr<CorvaneAccessTokenProviding> tokens_;
  MacOSCorvaneModelServiceRequestAuthorizer authorizer_;
};

}  // namespace wayfern
