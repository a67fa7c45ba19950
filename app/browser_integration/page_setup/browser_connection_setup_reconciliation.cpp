// `reconcile`: an automatic setup whose command did not complete its reply may have changed the
// browser registration, or not. The request is declined once, with a failure saying so; nothing is
// prepared, opened or replayed. It waits while this page's own setup of the request still runs, then
// claims the request so that no other setup answers it meanwhile.
#include <boost/system/system_error.hpp>
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus_browser_connection_setup.hpp"
#include "app/browser_integration/page_setup/browser_connection_setup_run.hpp"

namespace wayfern {
namespace {

using SetupFailure = ConversationBrowserConnectionSetupFailure;
using PageFailure = BrowserConnectionSetupPageFailure;

constexpr std::string_view kInterruptedCode = "browserSetupAutomaticPreparationInterrupted";
constexpr std::string_view kInterruptedDetails =
    "The automatic command did not complete its pending reply. Preparation may have changed owned registration. "
    "No preparation or browser operation was replayed.";

enum class Wait { ended, pageGone, deadlinePassed, sleepCancelled };

// Until this page's own setup of the request has ended, the page has gone, or `deadline` passed.
boost::asio::awaitable<Wait> waitForOwnSetup(const BrowserConnectionSetupRun& run,
                                             const std::function<bool(const VadedRequestID&)>& isInFlight,
                                             foundation::ContinuousClock::time_point deadline) {
  for (;;) {
    const bool cancelled = co_await isTaskCancelled();
    if (cancelled || !run.page->documentIsCurrent()) co_return Wait::pageGone;
    if (!isInFlight(run.arguments.requestID)) co_return Wait::ended;
    const auto now = run.clock->continuousNow();
    if (now >= deadline) co_return Wait::deadlinePassed;
    try {
      auto sleeping = run.clock->sleepUntilContinuous(now + kReconcilePollInterval);
      co_await std::move(sleeping);
    } catch (const boost::system::system_error&) {
      co_return Wait::sleepCancelled;
    }
  }
}

}  // namespace

boost::asio::awaitable<void> reconcileBrowserConnectionSetup(BrowserConnectionSetupRun run,
                                                             std::function<bool(const VadedRequestID&)> isInFlight) {
  const auto claimID = foundation::Uuid::random();
  const auto& arguments = run.arguments;
  std::optional<PageFailure> failure;
  {
    auto reading =
        run.bus->browserConnectionSetupElicitation(run.threadID, arguments.requestID, arguments.operationDigest, true);
    const auto first = co_await std::move(reading);
    if (!first) {
      failure = setupPageFailure(first.error());
    } else if (first->userInteraction || !first->replyDeadline) {
      // Only an automatic setup is reconciled; nothing was claimed.
      auto sending = run.page->sendFailure(PageFailure::invalidRequest());
      co_return co_await std::move(sending);
    } else {
      auto waiting = waitForOwnSetup(run, isInFlight, *first->replyDeadline);
      const auto waited = co_await std::move(waiting);
      if (waited == Wait::pageGone) co_return;
      if (waited == Wait::deadlinePassed) failure = PageFailure::setup(SetupFailure::Case::deadlineExceeded);
      if (waited == Wait::sleepCancelled) failure = PageFailure::invalidRequest();
      if (!failure) {
        auto claiming = run.bus->claimBrowserConnectionSetup(run.threadID, arguments.requestID,
                                                             arguments.operationDigest, claimID, false);
        auto claimed = co_await std::move(claiming);
        if (!claimed) {
          failure = setupPageFailure(claimed.error());
        } else if (*claimed != *first) {
          failure = PageFailure::invalidRequest();
        } else {
          const BrowserConnectionSetupClaim claim{run.threadID, arguments.requestID, arguments.operationDigest, claimID,
                                                  std::move(*claimed)};
          auto replying = replyAsClaimHolder(
              *run.bus, claim, setupDeclineAnswer(std::string(kInterruptedCode), std::string(kInterruptedDetails)),
              *first->replyDeadline);
          const auto replied = co_await std::move(replying);
          if (replied) {
            auto delivering = run.page->deliverResult(resolvedResult());
            co_return co_await std::move(delivering);
          }
          failure = PageFailure{replied.error()};
        }
      }
    }
  }
  // Clears the claim only where this run still holds it.
  auto clearing = run.bus->clearServerRequestClaim(run.threadID, arguments.requestID, claimID);
  co_await std::move(clearing);
  auto sending = run.page->sendFailure(std::move(*failure));
  co_await std::move(sending);
}

}  // namespace wayfern
