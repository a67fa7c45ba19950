#pragma once
// Lets one store-page navigation run at a time, in the order they asked, across the whole application:
// opening the store page drives Chrome from outside, and two at once would fight over its window. A
// waiting navigation looks for its turn every 20 ms and keeps honouring its own deadline, its liveness
// check and its task's cancellation meanwhile; nothing is retried. Main thread; one shared instance.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/cancellation_state.hpp>
#include <expected>
#include <functional>
#include <optional>
#include <vector>

#include "app/browser_integration/connection_setup/conversation_browser_store_opening.hpp"
#include "foundation/text/uuid.hpp"

namespace foundation {
class Clock;
}

namespace wayfern {

using BrowserSetupResult = std::expected<void, ConversationBrowserConnectionSetupFailure>;

// Nothing, or `cancelled` for a cancelled task (first) or `deadlineExceeded` once the deadline is
// reached (a deadline equal to now has passed). `task` is the calling coroutine's cancellation state.
BrowserSetupResult checkBrowserSetupDeadline(const foundation::Clock& clock,
                                             foundation::ContinuousClock::time_point deadline,
                                             const boost::asio::cancellation_state& task);

// Whether the Chrome window the opener activated is the focused front window now.
using StoreTargetActivationProbe =
    std::function<boost::asio::awaitable<std::expected<bool, ConversationBrowserStoreOpenFailure>>()>;

// Waits until `probe` reports the window active, asking every `pollInterval` until `timeLimit` has
// passed or the context's deadline, whichever is earlier; `storeOpen` with `targetActivationFailed` once
// that limit has passed, the probe's own failure as `storeOpen`, and the deadline, liveness and
// cancellation as the scheduler's waiters honour them.
boost::asio::awaitable<BrowserSetupResult> waitForStoreTargetActivation(
    foundation::Clock& clock, const ConversationBrowserStoreOpenContext& context, std::chrono::nanoseconds timeLimit,
    std::chrono::nanoseconds pollInterval, const StoreTargetActivationProbe& probe);

class ConversationBrowserStoreNavigationScheduler {
 public:
  using Navigation = std::function<boost::asio::awaitable<BrowserSetupResult>()>;

  static constexpr auto kPollInterval = std::chrono::milliseconds(20);

  explicit ConversationBrowserStoreNavigationScheduler(foundation::Clock& clock) : clock_(clock) {}
  ConversationBrowserStoreNavigationScheduler(const ConversationBrowserStoreNavigationScheduler&) = delete;
  ConversationBrowserStoreNavigationScheduler& operator=(const ConversationBrowserStoreNavigationScheduler&) = delete;

  // The application's one scheduler, made on first use over `clock` (which outlives the process's use).
  static ConversationBrowserStoreNavigationScheduler& shared(foundation::Clock& clock);

  // Waits for the turn, then runs `navigation`; its result, or why it never ran.
  boost::asio::awaitable<BrowserSetupResult> runNavigation(ConversationBrowserStoreOpenContext context,
                                                           Navigation navigation);

  // The navigations that wait or run, in order of arrival, and the one running.
  const std::vector<foundation::Uuid>& waiters() const { return waiters_; }
  const std::optional<foundation::Uuid>& owner() const { return owner_; }

 private:
  boost::asio::awaitable<BrowserSetupResult> waitAndRun(const foundation::Uuid& identifier,
                                                        const ConversationBrowserStoreOpenContext& context,
                                                        const Navigation& navigation);
  void endTurn(const foundation::Uuid& identifier);

  foundation::Clock& clock_;
  std::optional<foundation::Uuid> owner_;
  std::vector<foundation::Uuid> waiters_;
};

}  // namespace wayfern
