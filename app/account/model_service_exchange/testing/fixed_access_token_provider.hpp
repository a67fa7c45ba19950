#pragma once
// For tests and benchmarks of model-service exchanges: hands out one fixed token (or fails as an
// unavailable credential when it has none), counts the hand-outs and keeps every rejection reported. A
// test may replace the token, and make each hand-out take a while (a broker that refreshes first).
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/shared_values/account/corvane_access_token_providing.hpp"

namespace wayfern::testing {

class FixedAccessTokenProvider final : public CorvaneAccessTokenProviding {
 public:
  using Rejection = std::pair<CorvaneCredentialEpoch, CorvaneCredentialInvalidation>;

  explicit FixedAccessTokenProvider(std::optional<CorvaneAccessToken> token) : token_(std::move(token)) {}

  boost::asio::awaitable<AccessTokenResult> currentAccessToken() override {
    std::optional<CorvaneAccessToken> token;
    std::chrono::milliseconds delay{0};
    {
      const std::lock_guard lock(mutex_);
      ++handedOut_;
      token = token_;
      delay = delay_;
    }
    if (delay.count() > 0) {
      boost::asio::steady_timer refreshing(co_await boost::asio::this_coro::executor, delay);
      co_await refreshing.async_wait(boost::asio::use_awaitable);
    }
    if (!token) co_return std::unexpected(CorvaneAccessTokenFailure::credential(CorvaneCredentialFailure::unavailable()));
    co_return *token;
  }
  boost::asio::awaitable<std::shared_ptr<UpdateStream>> accessTokenUpdates() override {
    co_return std::make_shared<UpdateStream>(foundation::StreamBuffering::all());
  }
  boost::asio::awaitable<CorvaneCredentialInvalidationReport> invalidateCredential(
      CorvaneCredentialEpoch epoch, CorvaneCredentialInvalidation invalidation) override {
    const std::lock_guard lock(mutex_);
    rejections_.emplace_back(epoch, std::move(invalidation));
    co_return CorvaneCredentialInvalidationReport::ignoredStaleEpoch();
  }

  void replaceToken(std::optional<CorvaneAccessToken> token) {
    const std::lock_guard lock(mutex_);
    token_ = std::move(token);
  }
  void delayHandOuts(std::chrono::milliseconds delay) {
    const std::lock_guard lock(mutex_);
    delay_ = delay;
  }

  int handedOut() {
    const std::lock_guard lock(mutex_);
    return handedOut_;
  }
  std::vector<Rejection> rejections() {
    const std::lock_guard lock(mutex_);
    return rejections_;
  }

 private:
  std::mutex mutex_;
  std::optional<CorvaneAccessToken> token_;
  std::chrono::milliseconds delay_{0};
  int handedOut_ = 0;
  std::vector<Rejection> rejections_;
};

}  // namespace wayfern::testing
