#pragma once
// One run of the page's "browserConnectionSetupResolve" command, as the runner hands it to the flow of
// its decision, and the steps the flows share. Every flow starts and ends on the page's main context.
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/agent_runtime/infrastructure/bus_failure/agent_runtime_bus_failure.hpp"
#include "app/browser_integration/page_setup/browser_connection_setup_arguments.hpp"
#include "app/browser_integration/page_setup/browser_connection_setup_claim_checks.hpp"
#include "app/browser_integration/page_setup/browser_connection_setup_page.hpp"
#include "app/browser_integration/setup_coordinator/conversation_browser_connection_setup_performing.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {

struct BrowserConnectionSetupRun {
  std::shared_ptr<BrowserConnectionSetupPage> page;
  BrowserConnectionSetupArguments arguments;
  std::shared_ptr<AgentRuntimeBusBrowserConnectionSetup> bus;
  ThreadID threadID;
  ConversationBrowserConnectionSetupPerforming* coordinator = nullptr;
  foundation::Clock* clock = nullptr;
};

// The time the setup flow keeps, before the effective deadline, for sending its answer.
inline constexpr std::chrono::seconds kSetupAnswerReserve{5};
// How often reconcile looks whether this page's own setup of the request has ended.
inline constexpr std::chrono::milliseconds kReconcilePollInterval{250};

// The setup decisions: claim, set up with the coordinator, answer "accept" or "decline".
boost::asio::awaitable<void> runBrowserConnectionSetupFlow(BrowserConnectionSetupRun run,
                                                           foundation::ContinuousClock::time_point commandDeadline,
                                                           foundation::Uuid claimID,
                                                           CorvaneTalvoTelemetryBrowserSetupAction action);
// `cancel`: answer "cancel", without a claim.
boost::asio::awaitable<void> runBrowserConnectionCancelFlow(BrowserConnectionSetupRun run,
                                                            foundation::ContinuousClock::time_point commandDeadline);
// `inspect`: the Chrome installation the setup would act on, read-only.
boost::asio::awaitable<void> inspectBrowserConnectionSetup(BrowserConnectionSetupRun run);
// `reconcile`: decline an automatic setup whose command did not complete its reply, once this page's
// own setup of the request (`isInFlight`) has ended.
boost::asio::awaitable<void> reconcileBrowserConnectionSetup(BrowserConnectionSetupRun run,
                                                             std::function<bool(const VadedRequestID&)> isInFlight);

// Shared steps.
// The command's document is current, the bridge still runs it and its task is not cancelled.
boost::asio::awaitable<bool> passesPageCheck(const BrowserConnectionSetupPage& page);
boost::asio::awaitable<bool> isTaskCancelled();
// Sends `answer` to the claimed request under the claim's `install` authorization, once the bus still
// holds the request with the identity the claim names; the deadline is bounded by the reply deadline.
boost::asio::awaitable<std::expected<void, AgentRuntimeBusFailure>> replyAsClaimHolder(
    AgentRuntimeBusBrowserConnectionSetup& bus, const BrowserConnectionSetupClaim& claim, VadedJSONValue answer,
    foundation::ContinuousClock::time_point deadline);
// {"action": "decline", "_meta": {"corvane_talvo_setup_failure": code, "corvane_talvo_setup_details": details}}.
VadedJSONValue setupDeclineAnswer(std::string code, std::string details);
// {"resolved": true}.
VadedJSONValue resolvedResult();
// {"resolved": true, "preparationCompleted": false}: the request was answered with the setup's failure, so
// the page does not tell the person the connection was prepared.
VadedJSONValue declinedResult();

}  // namespace wayfern
