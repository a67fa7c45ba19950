// The start-up refresh of one agent runtime start: a snapshot, then each outdated registration brought up
// to date. An absent registration is not installed and a conflicting one is left alone.
#include <boost/asio/this_coro.hpp>

#include "app/browser_integration/integration_handle/corvane_zurirevi_browser_integration_handle.hpp"
#include "foundation/concurrency/cancellation.hpp"

namespace wayfern {

namespace {

using ManifestStatus = CorvaneZurireviBrowserManifestStatus;

constexpr const char* kStartupKey = "startup";

std::string cancellationText() {
  return describeBrowserIntegrationFailure(CorvaneZurireviBrowserIntegrationFailure::cancelled());
}

// Fails only once the start-up task is cancelled.
boost::asio::awaitable<std::expected<void, ConversationBrowserConnectionSetupFailure>> failWhenCancelled() {
  const boost::asio::cancellation_state task = co_await boost::asio::this_coro::cancellation_state;
  using Failure = ConversationBrowserConnectionSetupFailure;
  if (foundation::isCancelled(task)) co_return std::unexpected(Failure::of(Failure::Case::cancelled));
  co_return std::expected<void, Failure>{};
}

}  // namespace

boost::asio::awaitable<BrowserIntegrationStartupReport>
CorvaneZurireviBrowserIntegrationHandle::performStartupRefresh() {
  const boost::asio::cancellation_state task = co_await boost::asio::this_coro::cancellation_state;
  BrowserIntegrationStartupReport report;
  const BrowserIntegrationWaitHook untilCancelled = failWhenCancelled;
  if (foundation::isCancelled(task)) {
    report[kStartupKey] = cancellationText();
    co_return report;
  }
  const auto snapshot = co_await startupSnapshot();
  if (!snapshot) {
    report[kStartupKey] = describeBrowserIntegrationFailure(snapshot.error());
    co_return report;
  }
  for (const auto& entry : snapshot->manifests) {
    if (foundation::isCancelled(task)) {
      report[kStartupKey] = cancellationText();
      co_return report;
    }
    auto& outcome = report[std::string(rawValue(entry.distribution))];
    if (std::holds_alternative<ManifestStatus::Absent>(entry.status.value)) {
      outcome = "registrationAbsent";
    } else if (std::holds_alternative<ManifestStatus::Conflict>(entry.status.value)) {
      outcome = "registrationConflict";
    } else if (std::holds_alternative<ManifestStatus::Registered>(entry.status.value)) {
      outcome =
          std::holds_alternative<CorvaneZurireviNativeHostStatus::Unavailable>(snapshot->nativeHostStatus.value)
              ? describeBrowserIntegrationFailure(CorvaneZurireviBrowserIntegrationFailure::compositionUnavailable(
                    "corvaneZurireviNativeHostUnavailable"))
              : "registrationPrepared";
    } else {
      const auto prepared = co_await prepareConnection(entry.distribution, untilCancelled);
      outcome = prepared ? "registrationPrepared" : describeBrowserIntegrationQueuedFailure(prepared.error());
    }
  }
  co_return report;
}

}  // namespace wayfern
