#pragma once
// For tests and benchmarks of model-service exchanges: hands out one fixed token (or fails as an
// unavailable credential when it has none), counts the hand-outs and keeps every rejection reported.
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
    const std::lock_guard lock(mutex_);
    ++handedOut_;
    if (!token_) co_return std::unexpected(CorvaneAccessTokenFailure::credential(CorvaneCredentialFailure::unavailable()));
    co_return *token_;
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
  int handedOut_ = 0;
  std::vector<Rejection> rejections_;
};

}  // namespace wayfern::testing
