#include "app/shared_values/account/corvane_access_token_providing.hpp"

#include <variant>

namespace wayfern {

boost::asio::awaitable<CorvaneAccessTokenProviding::CurrentCredential> CorvaneAccessTokenProviding::currentCredential() {
  auto token = co_await currentAccessToken();
  if (token) co_return std::optional<CorvaneAccessToken>(std::move(*token));
  const auto& failure = token.error();
  if (failure.kind() == CorvaneAccessTokenFailure::Case::credential &&
      std::get<CorvaneCredentialFailure>(failure.payload()).kind() == CorvaneCredentialFailure::Case::unavailable) {
    co_return std::optional<CorvaneAccessToken>();
  }
  co_return std::unexpected(std::move(token.error()));
}

}  // namespace wayfern
