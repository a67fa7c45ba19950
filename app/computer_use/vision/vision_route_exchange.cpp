#include "app/computer_use/vision/vision_route_exchange.hpp"

#include "app/account/model_service/model_service_refusal.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using ExchangeCase = VisionRouteExchangeFailure::Case;

VisionRouteExchangeFailure exchangeFailure(ExchangeCase kind, std::int64_t value = 0) { return {kind, value, std::nullopt}; }

}  // namespace

CorvaneURLSessionConfiguration visionRouteSessionConfiguration() {
  CorvaneURLSessionConfiguration configuration;
  configuration.requestTimeout = std::chrono::seconds(60);
  configuration.resourceTimeout = std::chrono::seconds(120);
  return configuration;
}

boost::asio::awaitable<std::optional<CorvaneAccessToken>> VisionRouteExchange::credential() const {
  auto current = co_await tokens_->currentCredential();
  if (!current || !*current) co_return std::nullopt;
  co_return std::move(**current);
}

boost::asio::awaitable<std::expected<std::string, VisionRouteExchangeFailure>> VisionRouteExchange::post(
    std::string endpoint, const GatewayJSONValue& body, CorvaneAccessToken credential) const {
  auto text = foundation::writeJson(body);
  if (!text) co_return std::unexpected(exchangeFailure(ExchangeCase::responseInvalid));
  if (text->size() > kVisionRequestBodyLimit) {
    co_return std::unexpected(exchangeFailure(ExchangeCase::requestTooLarge, kVisionRequestBodyLimit));
  }
  CorvaneHTTPRequest request{"POST", std::move(endpoint), {}, std::move(*text)};
  authorizer_.authorize(request.headers, credential.rawValue);
  request.headers.emplace_back("Content-Type", "application/json");
  request.headers.emplace_back("Accept", "application/json");
  auto answer = co_await session_->send(std::move(request), kVisionResponseBodyLimit);
  if (!answer) co_return std::unexpected(exchangeFailure(ExchangeCase::transport, answer.error().code));
  if (answer->bodyExceedsLimit) {
    co_return std::unexpected(exchangeFailure(ExchangeCase::responseTooLarge, kVisionResponseBodyLimit));
  }
  if (answer->statusCode < 100) co_return std::unexpected(exchangeFailure(ExchangeCase::responseNotHTTP));
  auto evidence = CorvaneMeterProxyErrorEvidence::init(answer->statusCode, answer->body);
  if (answer->statusCode >= 200 && answer->statusCode <= 299 && !isRefusalDespiteSuccess(evidence.meaning)) {
    co_return std::move(answer->body);
  }
  if (auto invalidation = credentialInvalidationReason(evidence)) {
    // Its outcome changes nothing here: the request is refused either way.
    (void)co_await tokens_->invalidateCredential(credential.epoch, std::move(*invalidation));
  }
  co_return std::unexpected(VisionRouteExchangeFailure{ExchangeCase::rejected, 0, std::move(evidence)});
}

}  // namespace wayfern
