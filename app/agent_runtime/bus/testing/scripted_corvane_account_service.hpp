#pragma once
// The account service as the bus asks it, scripted per test: it lives in the same process as the
// bus, so no peer stands in for it. Refreshes wait until the test lets them end. Thread-safe: the
// test reads what the bus asked from its own thread.
#include <memory>
#include <mutex>
#include <optional>

#include "app/shared_values/account/corvane_account_servicing.hpp"
#include "foundation/concurrency/shared_outcome.hpp"

namespace wayfern::testing {

class ScriptedCorvaneAccountService final : public CorvaneAccountServicing {
 public:
  // None: an account is active.
  explicit ScriptedCorvaneAccountService(std::optional<CorvaneAccountServiceFailure> activeAccountFailure = std::nullopt)
      : activeAccountFailure_(std::move(activeAccountFailure)) {}

  boost::asio::awaitable<std::expected<void, CorvaneAccountServiceFailure>> requireActiveAccount() override {
    std::lock_guard lock(mutex_);
    ++activeAccountChecks_;
    if (activeAccountFailure_) co_return std::unexpected(*activeAccountFailure_);
    co_return std::expected<void, CorvaneAccountServiceFailure>{};
  }

  boost::asio::awaitable<std::expected<CorvaneAccountSnapshot, CorvaneAccountServiceFailure>> refresh() override {
    {
      std::lock_guard lock(mutex_);
      ++refreshes_;
    }
    co_await refreshesEnd_->wait();
    // The bus ignores the outcome.
    co_return std::unexpected(CorvaneAccountServiceFailure::credential(CorvaneCredentialFailure::unavailable()));
  }

  void endRefreshes() { refreshesEnd_->resolve(true); }
  int activeAccountChecks() const {
    std::lock_guard lock(mutex_);
    return activeAccountChecks_;
  }
  int refreshes() const {
    std::lock_guard lock(mutex_);
    return refreshes_;
  }

 private:
  const std::optional<CorvaneAccountServiceFailure> activeAccountFailure_;
  std::shared_ptr<foundation::SharedOutcome<bool>> refreshesEnd_ = std::make_shared<foundation::SharedOutcome<bool>>();
  mutable std::mutex mutex_;
  int activeAccountChecks_ = 0;
  int refreshes_ = 0;
};

}  // namespace wayfern::testing
