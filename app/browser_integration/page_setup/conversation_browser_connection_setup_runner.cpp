#include "app/browser_integration/page_setup/conversation_browser_connection_setup_runner.hpp"

#include <boost/asio/this_coro.hpp>
#include <chrono>
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus_vocabulary.hpp"
#include "app/browser_integration/page_setup/browser_connection_setup_run.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_event_builders.hpp"
#include "foundation/contract/contract_violation.hpp"

namespace wayfern {
namespace {

using Decision = BrowserConnectionSetupDecision;
using Outcome = CorvaneTalvoTelemetryBrowserSetupOutcome;

}  // namespace

ConversationBrowserConnectionSetupRunner::ConversationBrowserConnectionSetupRunner(
    std::shared_ptr<ConversationBrowserConnectionSetupPerforming> coordinator, foundation::Clock& clock)
    : coordinator_(std::move(coordinator)), clock_(clock) {
  if (!coordinator_) foundation::contractViolation("ConversationBrowserConnectionSetupRunner needs a coordinator");
}

boost::asio::awaitable<void> ConversationBrowserConnectionSetupRunner::run(
    std::shared_ptr<BrowserConnectionSetupPage> page, VadedJSONValue params, std::uint64_t deadlineMilliseconds) {
  // A cancelled command still gives back what it claimed and says why it stopped: the flows look at
  // the cancellation between their steps instead of having it thrown at their next wait.
  co_await boost::asio::this_coro::throw_if_cancelled(false);
  const auto threadID = page->threadID();
  if (!threadID) {
    auto sending = page->sendFailure(BrowserConnectionSetupPageFailure::threadRequired());
    co_return co_await std::move(sending);
  }
  auto arguments = BrowserConnectionSetupArguments::decode(params);
  if (!arguments) {
    auto sending = page->sendFailure(BrowserConnectionSetupPageFailure::invalidRequest());
    co_return co_await std::move(sending);
  }
  auto runtime = page->runtime();
  if (!runtime) {
    auto sending = page->sendFailure({std::move(runtime.error())});
    co_return co_await std::move(sending);
  }
  if (!*runtime) {
    // Composed, but the bus has gone with the application's end.
    auto sending = page->sendFailure({AgentRuntimeBusFailure::runtimeUnavailable()});
    co_return co_await std::move(sending);
  }
  const auto decision = arguments->decision;
  BrowserConnectionSetupRun setupRun{page,      std::move(*arguments), std::move(*runtime),
                                     *threadID, coordinator_.get(),    &clock_};
  if (decision == Decision::inspect) {
    auto inspecting = inspectBrowserConnectionSetup(std::move(setupRun));
    co_return co_await std::move(inspecting);
  }
  if (decision == Decision::reconcile) {
    auto reconciling = reconcileBrowserConnectionSetup(
        std::move(setupRun), [this](const VadedRequestID& requestID) { return isInFlight(requestID); });
    co_return co_await std::move(reconciling);
  }

  const auto action = *telemetryAction(decision);
  logTelemetryBrowserConnectionSetup(action, Outcome::attempted);
  if (decision == Decision::cancel) {
    const auto commandDeadline = clock_.continuousNow() + std::chrono::milliseconds(deadlineMilliseconds);
    auto cancelling = runBrowserConnectionCancelFlow(std::move(setupRun), commandDeadline);
    co_return co_await std::move(cancelling);
  }
  const auto requestID = setupRun.arguments.requestID;
  if (!inFlight_.insert(requestID).second) {
    using SetupFailure = ConversationBrowserConnectionSetupFailure;
    logTelemetryBrowserConnectionSetup(action, Outcome::failed, "operationAlreadyInProgress");
    auto sending =
        page->sendFailure(BrowserConnectionSetupPageFailure::setup(SetupFailure::Case::operationAlreadyInProgress));
    co_return co_await std::move(sending);
  }
  const auto commandDeadline = clock_.continuousNow() + std::chrono::milliseconds(deadlineMilliseconds);
  // Removed however the flow ends, after the page has been answered.
  struct InFlightEntry {
    std::unordered_set<VadedRequestID>& set;
    VadedRequestID requestID;
    ~InFlightEntry() { set.erase(requestID); }
  } entry{inFlight_, requestID};
  auto setting =
      runBrowserConnectionSetupFlow(std::move(setupRun), commandDeadline, foundation::Uuid::random(), action);
  co_await std::move(setting);
}

}  // namespace wayfern
