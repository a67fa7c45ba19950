#include "app/browser_integration/connection_setup/conversation_browser_store_navigation_scheduler.hpp"

#include <algorithm>
#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

#include "foundation/concurrency/cancellation.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {

namespace {

using Failure = ConversationBrowserConnectionSetupFailure;

std::unexpected<Failure> failure(Failure::Case kind) { return std::unexpected(Failure::of(kind)); }

}  // namespace

BrowserSetupResult checkBrowserSetupDeadline(const foundation::Clock& clock,
                                             foundation::ContinuousClock::time_point deadline,
                                             const boost::asio::cancellation_state& task) {
  if (foundation::isCancelled(task)) return failure(Failure::Case::cancelled);
  if (clock.continuousNow() < deadline) return {};
  return failure(Failure::Case::deadlineExceeded);
}

boost::asio::awaitable<BrowserSetupResult> waitForStoreTargetActivation(
    foundation::Clock& clock, const ConversationBrowserStoreOpenContext& context, std::chrono::nanoseconds timeLimit,
    std::chrono::nanoseconds pollInterval, const StoreTargetActivationProbe& probe) {
  const boost::asio::cancellation_state task = co_await boost::asio::this_coro::cancellation_state;
  const auto limit = std::min(clock.continuousNow() + timeLimit, context.deadline);
  try {
    for (;;) {
      auto passed = checkBrowserSetupDeadline(clock, context.deadline, task);
      if (!passed) co_return passed;
      if (context.livenessCheck) {
        auto stopped = co_await context.livenessCheck();
        if (stopped) co_return std::unexpected(std::move(*stopped));
      }
      passed = checkBrowserSetupDeadline(clock, context.deadline, task);
      if (!passed) co_return passed;
      auto active = co_await probe();
      if (!active) co_return std::unexpected(Failure{Failure::Case::storeOpen, std::nullopt, active.error()});
      if (*active) co_return BrowserSetupResult{};
      if (clock.continuousNow() >= limit) {
        co_return std::unexpected(
            Failure{Failure::Case::storeOpen, std::nullopt,
                    ConversationBrowserStoreOpenFailure{
                        ConversationBrowserStoreOpenFailure::Case::targetActivationFailed, std::nullopt}});
      }
      co_await clock.sleepUntilContinuous(std::min(clock.continuousNow() + pollInterval, limit));
    }
  } catch (const boost::system::system_error&) {
    // A sleep ended by cancellation.
  }
  co_return failure(Failure::Case::cancelled);
}

ConversationBrowserStoreNavigationScheduler& ConversationBrowserStoreNavigationScheduler::shared(
    foundation::Clock& clock) {
  static ConversationBrowserStoreNavigationScheduler scheduler(clock);
  return scheduler;
}

boost::asio::awaitable<BrowserSetupResult> ConversationBrowserStoreNavigationScheduler::runNavigation(
    ConversationBrowserStoreOpenContext context, Navigation navigation) {
  const auto identifier = foundation::Uuid::random();
  waiters_.push_back(identifier);
  BrowserSetupResult result = failure(Failure::Case::cancelled);
  try {
    result = co_await waitAndRun(identifier, context, navigation);
  } catch (const boost::system::system_error&) {
    // A sleep, or the navigation's own wait, ended by cancellation.
  }
  endTurn(identifier);
  co_return result;
}

boost::asio::awaitable<BrowserSetupResult> ConversationBrowserStoreNavigationScheduler::waitAndRun(
    const foundation::Uuid& identifier, const ConversationBrowserStoreOpenContext& context,
    const Navigation& navigation) {
  for (;;) {
    auto passed =
        checkBrowserSetupDeadline(clock_, context.deadline, co_await boost::asio::this_coro::cancellation_state);
    if (!passed) co_return passed;
    if (context.livenessCheck) {
      auto stopped = co_await context.livenessCheck();
      if (stopped) co_return std::unexpected(std::move(*stopped));
    }
    passed = checkBrowserSetupDeadline(clock_, context.deadline, co_await boost::asio::this_coro::cancellation_state);
    if (!passed) co_return passed;
    // The test and the claim in one turn: no other waiter can claim in between.
    if (!owner_ && waiters_.front() == identifier) {
      owner_ = identifier;
      co_return co_await navigation();
    }
    co_await clock_.sleepUntilContinuous(clock_.continuousNow() + kPollInterval);
  }
}

void ConversationBrowserStoreNavigationScheduler::endTurn(const foundation::Uuid& identifier) {
  std::erase(waiters_, identifier);
  if (owner_ == identifier) owner_.reset();
}

}  // namespace wayfern
