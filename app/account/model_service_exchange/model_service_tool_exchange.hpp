#pragma once
// One POST of a JSON body to a tool endpoint of the maker's model service: authorised with the account
// token in the headers the model-service authentication names, the answer read up to a limit, redirects
// never followed (the session hands a 3xx back as the answer), and a refusal (any status outside
// 200-299, or an error the service reports inside a 2xx answer) carrying the service's evidence. A
// refusal that says the credential is invalid is reported to the token provider first, so that the next
// request gets a new credential.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "app/account/account_client/api/corvane_url_session.hpp"
#include "app/account/account_client/api/macos_corvane_model_service_request_authorizer.hpp"
#include "app/account/model_service/corvane_meter_proxy_error_evidence.hpp"
#include "app/shared_values/account/corvane_access_token_providing.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

struct ModelServiceExchangeFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case, transport, responseTooLarge, responseNotHTTP, rejected);
  Case kind = Case::transport;
  std::int64_t value = 0;  // the URL-loading error code, or the answer's limit
  std::optional<CorvaneMeterProxyErrorEvidence> rejection;
};

// Where the token goes under legacy-header authentication; signed-token authentication is the same for both.
enum class ModelServiceLegacyTokenHeader {
  authorization,  // "Authorization: Bearer <token>"
  apiKey,         // "x-api-key: <token>", unchanged
};

// An error the service reports inside an answer whose status says success: a business error, exhausted
// quota, a failed upstream request or an image answer it could not normalise.
bool isRefusalInSuccessfulAnswer(const CorvaneMeterProxyErrorMeaning& meaning);

class ModelServiceToolExchange {
 public:
  ModelServiceToolExchange(std::shared_ptr<CorvaneURLSession> session, std::shared_ptr<CorvaneAccessTokenProviding> tokens,
                           MacOSCorvaneModelServiceRequestAuthorizer authorizer, ModelServiceLegacyTokenHeader legacyHeader)
      : session_(std::move(session)),
        tokens_(std::move(tokens)),
        authorizer_(std::move(authorizer)),
        legacyHeader_(legacyHeader) {}

  // The current credential; nothing when there is none to use (no provider, signed out, or the provider
  // failed).
  boost::asio::awaitable<std::optional<CorvaneAccessToken>> credential() const;

  // The answer body of a successful exchange, at most `responseLimit` bytes.
  boost::asio::awaitable<std::expected<std::string, ModelServiceExchangeFailure>> post(
      std::string endpoint, std::string jsonBody, CorvaneAccessToken credential, std::size_t responseLimit) const;

 private:
  std::shared_ptr<CorvaneURLSession> session_;
  std::shared_ptr<CorvaneAccessTokenProviding> tokens_;
  MacOSCorvaneModelServiceRequestAuthorizer authorizer_;
  ModelServiceLegacyTokenHeader legacyHeader_;
};

}  // namespace wayfern
