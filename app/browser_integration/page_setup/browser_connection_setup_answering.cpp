// The setup flow (install, update, connect, automatic connect) and the cancel flow: each answers one
// pending setup request of the agent runtime and then tells the page. The setup flow claims the
// request first, so no other setup can answer it, and gives the claim back whenever it leaves the
// request unanswered.
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus_browser_connection_setup.hpp"
#include "app/browser_integration/page_setup/browser_connection_setup_run.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_event_builders.hpp"

namespace wayfern {
namespace {

using SetupFailure = ConversationBrowserConnectionSetupFailure;
using Outcome = CorvaneTalvoTelemetryBrowserSetupOutcome;
using Decision = BrowserConnectionSetupDecision;

// Evidence that leaves an automatic connection a chance.
bool allowsAutomaticConnection(const BrowserChromeInstallationEvidence& evidence) {
  return evidence.status == "installed" || evidence.status == "disabled" || evidence.status == "unknown";
}

ConversationBrowserConnectionSetupAction coordinatorAction(Decision decision) {
  if (decision == Decision::install) return ConversationBrowserConnectionSetupAction::install;
  if (decision == Decision::update) return ConversationBrowserConnectionSetupAction::update;
  return ConversationBrowserConnectionSetupAction::connect;
}

// Failures the user can still act on: the request stays unanswered for another decision.
bool leavesRequestUnanswered(const SetupFailure& failure) {
  return failure.kind != SetupFailure::Case::integration && failure.kind != SetupFailure::Case::storeOpen;
}

foundation::ContinuousClock::time_point effectiveDeadline(
    const AgentRuntimeBrowserConnectionSetupElicitation& elicitation,
    foundation::ContinuousClock::time_point commandDeadline) {
  return elicitation.replyDeadline ? earlierSetupDeadline(*elicitation.replyDeadline, commandDeadline)
                                   : commandDeadline;
}

class SetupFlow {
 public:
  SetupFlow(BrowserConnectionSetupRun run, foundation::ContinuousClock::time_point commandDeadline,
            foundation::Uuid claimID, CorvaneTalvoTelemetryBrowserSetupAction action)
      : run_(std::move(run)), commandDeadline_(commandDeadline), claimID_(claimID), action_(action) {}

  boost::asio::awaitable<void> run() {
    const auto& arguments = run_.arguments;
    const bool automatic = arguments.decision == Decision::automaticConnect;
    bool localChromeAllows = false;
    if (automatic) {
      auto reading = run_.bus->browserConnectionSetupElicitation(run_.threadID, arguments.requestID,
                                                                 arguments.operationDigest, true);
      const auto read = co_await std::move(reading);
      if (!read) co_return co_await failLookup(read.error());
      if (!read->userInteraction) {
        localChromeAllows = true;
      } else {
        auto inspecting = run_.coordinator->installationEvidence(read->target, run_.page->submissionSourceSnapshot());
        const auto evidence = co_await std::move(inspecting);
        if (!evidence) co_return co_await failSetup(evidence.error(), describeSetupFailure(evidence.error()));
        localChromeAllows = allowsAutomaticConnection(*evidence);
      }
    }
    auto claiming = run_.bus->claimBrowserConnectionSetup(run_.threadID, arguments.requestID, arguments.operationDigest,
                                                          claimID_, automatic, localChromeAllows);
    auto claimed = co_await std::move(claiming);
    if (!claimed) co_return co_await failLookup(claimed.error());
    const BrowserConnectionSetupClaim claim{run_.threadID, arguments.requestID, arguments.operationDigest, claimID_,
                                            std::move(*claimed)};
    const auto& elicitation = claim.elicitation;

    if (!elicitation.userInteraction && !automatic) {
      co_await releaseClaim();
      auto sending = run_.page->sendFailure(BrowserConnectionSetupPageFailure::invalidRequest());
      co_return co_await std::move(sending);
    }
    const auto deadline = effectiveDeadline(elicitation, commandDeadline_);
    const auto setupDeadline = deadline - kSetupAnswerReserve;
    if (run_.clock->continuousNow() >= setupDeadline) {
      co_await releaseClaim();
      co_return co_await failSetup(SetupFailure::of(SetupFailure::Case::deadlineExceeded), "deadlineExceeded");
    }

    auto liveness = [bus = run_.bus, claim]() { return verifyBrowserConnectionSetupClaim(bus, claim); };
    auto performing =
        run_.coordinator->perform(coordinatorAction(arguments.decision), elicitation,
                                  run_.page->submissionSourceSnapshot(), setupDeadline, std::move(liveness));
    const auto performed = co_await std::move(performing);
    std::optional<SetupFailure> declined;
    if (!performed) {
      if (elicitation.userInteraction && leavesRequestUnanswered(performed.error())) {
        co_await releaseClaim();
        co_return co_await failSetup(performed.error(), describeSetupFailure(performed.error()));
      }
      declined = performed.error();
    }

    const bool pageCurrent = co_await passesPageCheck(*run_.page);
    if (!pageCurrent) {
      co_await releaseClaim();
      // A decline not sent still tells the page (if it hears) and analytics why the setup failed.
      if (declined) co_await failSetup(*declined, describeSetupFailure(*declined));
      co_return;
    }

    auto answer = declined
                      ? setupDeclineAnswer(declined->code(), truncatedSetupDescription(*declined))
                      : VadedJSONValue(VadedJSONObject{{"action", "accept"},
                                                       {"content", VadedJSONObject{{"preparationCompleted", true}}},
                                                       {"_meta", nullptr}});
    auto replying = replyAsClaimHolder(*run_.bus, claim, std::move(answer), deadline);
    const auto replied = co_await std::move(replying);
    if (replied) {
      if (declined) {
        logTelemetryBrowserConnectionSetup(action_, Outcome::failed, declined->code());
      } else {
        logTelemetryBrowserConnectionSetup(action_, Outcome::succeeded);
      }
      auto delivering = run_.page->deliverResult(declined ? declinedResult() : resolvedResult());
      co_return co_await std::move(delivering);
    }
    // A refused accept keeps its claim on the request: only the runtime's withdrawal ends it.
    if (declined) co_await releaseClaim();
    logTelemetryBrowserConnectionSetup(action_, Outcome::failed,
                                       declined ? declined->code() : replied.error().diagnosticCode());
    auto sending = run_.page->sendFailure({replied.error()});
    co_await std::move(sending);
  }

 private:
  boost::asio::awaitable<void> failLookup(const AgentRuntimeBrowserConnectionSetupElicitationFailure& failure) {
    logTelemetryBrowserConnectionSetup(action_, Outcome::failed, failure.plainText());
    auto sending = run_.page->sendFailure(setupPageFailure(failure));
    co_await std::move(sending);
  }

  boost::asio::awaitable<void> failSetup(SetupFailure failure, std::string telemetryText) {
    logTelemetryBrowserConnectionSetup(action_, Outcome::failed, std::move(telemetryText));
    auto sending = run_.page->sendFailure(BrowserConnectionSetupPageFailure::setup(std::move(failure)));
    co_await std::move(sending);
  }

  boost::asio::awaitable<void> releaseClaim() {
    auto clearing = run_.bus->clearServerRequestClaim(run_.threadID, run_.arguments.requestID, claimID_);
    co_await std::move(clearing);
  }

  BrowserConnectionSetupRun run_;
  foundation::ContinuousClock::time_point commandDeadline_;
  foundation::Uuid claimID_;
  CorvaneTalvoTelemetryBrowserSetupAction action_;
};

}  // namespace

boost::asio::awaitable<void> runBrowserConnectionSetupFlow(BrowserConnectionSetupRun run,
                                                           foundation::ContinuousClock::time_point commandDeadline,
                                                           foundation::Uuid claimID,
                                                           CorvaneTalvoTelemetryBrowserSetupAction action) {
  SetupFlow flow(std::move(run), commandDeadline, claimID, action);
  auto running = flow.run();
  co_await std::move(running);
}

boost::asio::awaitable<void> runBrowserConnectionCancelFlow(BrowserConnectionSetupRun run,
                                                            foundation::ContinuousClock::time_point commandDeadline) {
  constexpr auto action = CorvaneTalvoTelemetryBrowserSetupAction::cancel;
  const auto& arguments = run.arguments;
  // A request whose turn has ended can still be cancelled.
  auto reading =
      run.bus->browserConnectionSetupElicitation(run.threadID, arguments.requestID, arguments.operationDigest, false);
  auto elicitation = co_await std::move(reading);
  if (!elicitation) {
    logTelemetryBrowserConnectionSetup(action, Outcome::failed, elicitation.error().plainText());
    auto sending = run.page->sendFailure(setupPageFailure(elicitation.error()));
    co_return co_await std::move(sending);
  }
  const auto deadline = effectiveDeadline(*elicitation, commandDeadline);
  if (run.clock->continuousNow() >= deadline) {
    logTelemetryBrowserConnectionSetup(action, Outcome::failed, "deadlineExceeded");
    auto sending =
        run.page->sendFailure(BrowserConnectionSetupPageFailure::setup(SetupFailure::Case::deadlineExceeded));
    co_return co_await std::move(sending);
  }
  const bool pageCurrent = co_await passesPageCheck(*run.page);
  if (!pageCurrent) co_return;
  auto cancelling = run.bus->cancelBrowserConnectionSetup(run.threadID, arguments.requestID, arguments.operationDigest,
                                                          std::move(*elicitation), deadline);
  const auto cancelled = co_await std::move(cancelling);
  if (!cancelled) {
    logTelemetryBrowserConnectionSetup(action, Outcome::failed, cancelled.error().diagnosticCode());
    auto sending = run.page->sendFailure({cancelled.error()});
    co_return co_await std::move(sending);
  }
  logTelemetryBrowserConnectionSetup(action, Outcome::succeeded);
  auto delivering = run.page->deliverResult(resolvedResult());
  co_await std::move(delivering);
}

}  // namespace wayfern
