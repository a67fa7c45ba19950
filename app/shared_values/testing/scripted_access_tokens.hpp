#pragma once
// The account's tokens as the broker hands them out, scripted for tests of the code that calls the model
// service with them: the current token (or none), its epoch, how long handing it out takes, and every
// rejection reported back.
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/shared_values/account/corvane_access_token_providing.hpp"

namespace wayfern::testing {

class ScriptedAccessTokens final : public CorvaneAccessTokenProviding {
 public:
  std::optional<std::string> token = "access-1";  // none: no usable credential
  CorvaneCredentialEpoch epoch{4};
  std::chrono::milliseconds delay{0};  // a broker that refreshes the token first
  std::vector<std::pair<CorvaneCredentialEpoch, CorvaneCredentialInvalidation>> invalidations;

  boost::asio::awaitable<AccessTokenResult> currentAccessToken() override {
    if (delay.count() > 0) {
      boost::asio::steady_timer refreshing(co_await boost::asio::this_coro::executor, delay);
      co_await refreshing.async_wait(boost::asio::use_awaitable);
    }
    if (!token) co_return std::unexpected(CorvaneAccessTokenFailure::credential(CorvaneCredentialFailure::unavailable()));
    co_return CorvaneAccessToken{*token, epoch};
  }
  boost::asio::awaitable<std::shared_ptr<UpdateStream>> accessTokenUpdates() override {
    co_return std::make_shared<UpdateStream>(foundation::StreamBuffering::all());
  }
  boost::asio::awaitable<CorvaneCredentialInvalidationReport> invalidateCredential(
      CorvaneCredentialEpoch rejected, CorvaneCredentialInvalidation invalidation) override {
    invalidations.emplace_back(rejected, std::move(invalidation));
    co_return CorvaneCredentialInvalidationReport::ignoredStaleEpoch();
  }
};

}  // namespace wayfern::testing
