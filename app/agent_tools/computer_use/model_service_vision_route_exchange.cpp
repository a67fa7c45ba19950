#include "app/agent_tools/computer_use/model_service_vision_route_exchange.hpp"

#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using ExchangeCase = VisionRouteExchangeFailure::Case;

VisionRouteExchangeFailure exchangeFailure(ExchangeCase kind, std::int64_t value = 0) { return {kind, value, std::nullopt}; }

VisionRouteExchangeFailure visionFailureOf(ModelServiceExchangeFailure failure) {
  using ToolCase = ModelServiceExchangeFailure::Case;
  switch (failure.kind) {
    case ToolCase::transport: return exchangeFailure(ExchangeCase::transport, failure.value);
    case ToolCase::responseTooLarge: return exchangeFailure(ExchangeCase::responseTooLarge, failure.value);
    case ToolCase::responseNotHTTP: return exchangeFailure(ExchangeCase::responseNotHTTP);
    case ToolCase::rejected: break;
  }
  std::optional<foundation::JsonObject> shown;
  if (failure.rejection) addModelFacingEvidence(shown.emplace(), *failure.rejection);
  return VisionRouteExchangeFailure{ExchangeCase::rejected, 0, std::move(shown)};
}

}  // namespace

CorvaneURLSessionConfiguration visionRouteSessionConfiguration() {
  CorvaneURLSessionConfiguration configuration;
  configuration.requestTimeout = std::chrono::seconds(60);
  configuration.resourceTimeout = std::chrono::seconds(120);
  return configuration;
}

boost::asio::awaitable<std::expected<std::string, VisionRouteExchangeFailure>> ModelServiceVisionRouteExchange::post(
    std::string endpoint, const foundation::Json& body) {
  auto credential = co_await exchange_.credential();
  if (!credential) co_return std::unexpected(exchangeFailure(ExchangeCase::credentialUnavailable));
  auto text = foundation::writeJson(body);
  if (!text) co_return std::unexpected(exchangeFailure(ExchangeCase::responseInvalid));
  if (text->size() > kVisionRequestBodyLimit) {
    co_return std::unexpected(exchangeFailure(ExchangeCase::requestTooLarge, kVisionRequestBodyLimit));
  }
  auto answer = co_await exchange_.post(std::move(endpoint), std::move(*text), std::move(*credential),
                                        kVisionResponseBodyLimit);
  if (!answer) co_return std::unexpected(visionFailureOf(std::move(answer.error())));
  co_return std::move(*answer);
}

}  // namespace wayfern
