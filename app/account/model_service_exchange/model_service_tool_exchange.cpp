#include "app/account/model_service_exchange/model_service_tool_exchange.hpp"

namespace wayfern {
namespace {

using ToolExchangeCase = ModelServiceExchangeFailure::Case;

ModelServiceExchangeFailure toolExchangeFailure(ToolExchangeCase kind, std::int64_t value = 0) {
  return {kind, value, std::nullopt};
}

}  // namespace

bool isRefusalInSuccessfulAnswer(const CorvaneMeterProxyErrorMeaning& meaning) {
  using Plain = CorvaneMeterProxyErrorMeaning::Plain;
  return meaning.businessCategory().has_value() || meaning == Plain::quotaExhausted ||
         meaning == Plain::upstreamRequestFailed || meaning == Plain::imageResponseNormalizationFailed;
}

boost::asio::awaitable<std::optional<CorvaneAccessToken>> ModelServiceToolExchange::credential() const {
  if (!tokens_) co_return std::nullopt;
  auto current = co_await tokens_->currentCredential();
  if (!current || !*current) co_return std::nullopt;
  co_return std::move(**current);
}

boost::asio::awaitable<std::expected<std::string, ModelServiceExchangeFailure>> ModelServiceToolExchange::post(
    std::string endpoint, std::string jsonBody, CorvaneAccessToken credential, std::size_t responseLimit) const {
  CorvaneHTTPRequest request{"POST", std::move(endpoint), {}, std::move(jsonBody)};
  if (legacyHeader_ == ModelServiceLegacyTokenHeader::apiKey) {
    authorizer_.authorizeWithAPIKey(request.headers, credential.rawValue);
  } else {
    authorizer_.authorize(request.headers, credential.rawValue);
  }
  request.headers.emplace_back("Content-Type", "application/json");
  request.headers.emplace_back("Accept", "application/json");
  auto answer = co_await session_->send(std::move(request), responseLimit);
  if (!answer) co_return std::unexpected(toolExchangeFailure(ToolExchangeCase::transport, answer.error().code));
  if (answer->bodyExceedsLimit) {
    co_return std::unexpected(toolExchangeFailure(ToolExchangeCase::responseTooLarge, static_cast<std::int64_t>(responseLimit)));
  }
  if (answer->statusCode < 100) co_return std::unexpected(toolExchangeFailure(ToolExchangeCase::responseNotHTTP));
  auto evidence = CorvaneMeterProxyErrorEvidence::init(answer->statusCode, answer->body);
  if (answer->statusCode >= 200 && answer->statusCode <= 299 && !isRefusalInSuccessfulAnswer(evidence.meaning)) {
    co_return std::move(answer->body);
  }
  if (auto invalidation = credentialInvalidationReason(evidence)) {
    // Its outcome changes nothing here: the request is refused either way.
    (void)co_await tokens_->invalidateCredential(credential.epoch, std::move(*invalidation));
  }
  co_return std::unexpected(ModelServiceExchangeFailure{ToolExchangeCase::rejected, 0, std::move(evidence)});
}

}  // namespace wayfern
