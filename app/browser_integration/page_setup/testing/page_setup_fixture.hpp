#pragma once
// The page's browser setup over the real bus, whose child is the stand-in runtime over real pipes: the
// stand-in sends setup requests of turn-1 when cued, withdraws one or ends the turn on other cues, and
// records every answer. The page and the setup coordinator are in-process recorders (the page's item
// and the coordinator sit in this process too); analytics go to a recording client. The runner runs
// on the test's main context; the bus's deadlines on the fixture's virtual clock.
#include <gtest/gtest.h>

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "app/agent_runtime/bus/testing/cue_scenario.hpp"
#include "app/agent_runtime/bus/testing/main_context_bus_fixture.hpp"
#include "app/browser_integration/page_setup/conversation_browser_connection_setup_runner.hpp"
#include "app/feedback_telemetry/telemetry/analytics_test_support.hpp"

namespace wayfern::testing {

inline const ThreadID kSetupThread = ThreadID::initValidatingAppServerValue("thr_1").value();

// One setup request of turn-1 as the browser program server writes it.
struct SetupRequest {
  std::string id;  // JSON: 81 or "s81"
  bool userInteraction = true;
  std::string extensionStatus = "installed";
  std::string targetScope = "source_chrome";
};

inline std::string setupRequestAction(const SetupRequest& request) {
  const std::string target = request.targetScope == "general"
                                 ? R"("target_scope": "general")"
                                 : R"("target_scope": "source_chrome", "source_bundle_identifier": "com.google.Chrome",
              "source_native_window_id": 7)";
  const std::string params =
      R"({"serverName": "corvane_talvo_browser", "mode": "form", "message": "Connect the browser",
    "requestedSchema": {"type": "object", "properties": {"preparationCompleted": {"type": "boolean"}},
                        "required": ["preparationCompleted"]},
    "threadId": "thr_1", "turnId": "turn-1",
    "_meta": {"corvane_talvo_interaction_kind": "browser_setup", "schema_version": 2,
              "setup_id": "0f8fad5b-d9cb-469f-a165-70867728950e",
              "operation_digest": ")" +
      std::string(64, 'a') + R"(",
              "connection_inventory_digest": ")" +
      std::string(64, 'b') + R"(", )" + target + R"(,
              "user_interaction": )" +
      (request.userInteraction ? "true" : "false") + R"(,
              "extension_installation": {"status": ")" +
      request.extensionStatus + R"(", "profile": "Default", "version": "1.2.0", "reason": ""}}})";
  return R"({"op": "request", "id": )" + request.id + R"(, "method": "mcpServer/elicitation/request", "params": )" +
         params + "}";
}

// The page of one command; its answers are recorded in order.
class RecordingSetupPage final : public BrowserConnectionSetupPage {
 public:
  std::optional<ThreadID> thread = kSetupThread;
  std::expected<std::shared_ptr<AgentRuntimeBus>, AgentRuntimeCompositionFailure> bus{nullptr};
  AgentSubmissionSourceSnapshot source = AgentSubmissionSourceSnapshot::none();
  bool documentCurrent = true;
  bool commandCurrent = true;
  std::vector<VadedJSONValue> results;
  std::vector<BrowserConnectionSetupPageFailure> failures;

  std::size_t answerCount() const { return results.size() + failures.size(); }
  // The one failure's code; empty when the page got none or more than one answer.
  std::string failureCode() const { return failures.size() == 1 && results.empty() ? failures[0].code() : ""; }
  bool resolved() const {
    return failures.empty() && results.size() == 1 && results[0] == VadedJSONValue(VadedJSONObject{{"resolved", true}});
  }
  // Answered with the setup's failure: the page hears that the browser was not connected.
  bool declined() const {
    return failures.empty() && results.size() == 1 &&
           results[0] == VadedJSONValue(VadedJSONObject{{"resolved", true}, {"preparationCompleted", false}});
  }

  std::optional<ThreadID> threadID() const override { return thread; }
  std::expected<std::shared_ptr<AgentRuntimeBusBrowserConnectionSetup>, AgentRuntimeCompositionFailure> runtime() const override {
    return bus;
  }
  AgentSubmissionSourceSnapshot submissionSourceSnapshot() const override { return source; }
  bool documentIsCurrent() const override { return documentCurrent; }
  bool commandIsCurrent() const override { return documentCurrent && commandCurrent; }
  boost::asio::awaitable<void> deliverResult(VadedJSONValue result) override {
    results.push_back(std::move(result));
    co_return;
  }
  boost::asio::awaitable<void> sendFailure(BrowserConnectionSetupPageFailure failure) override {
    failures.push_back(std::move(failure));
    co_return;
  }
};

// The coordinator: scripted evidence and outcome; checks liveness before its work and, unless told not
// to, after it; holds its work while `holding` is set.
class ScriptedSetupCoordinator final : public ConversationBrowserConnectionSetupPerforming {
 public:
  using Failure = ConversationBrowserConnectionSetupFailure;
  std::expected<BrowserChromeInstallationEvidence, Failure> evidence = BrowserChromeInstallationEvidence{
      "installed", "Default", "1.2.0", "",
      BrowserChromeInstallationDiagnostic{.stage = "seen", .attemptedPath = {}, .relatedPaths = {}, .failures = {}}};
  std::expected<void, Failure> outcome;
  bool holding = false;
  bool checksLivenessAfterWork = true;
  int evidenceReads = 0;
  bool working = false;  // inside a held perform
  std::vector<ConversationBrowserConnectionSetupAction> actions;
  std::vector<foundation::ContinuousClock::time_point> deadlines;
  std::vector<std::optional<Failure>> livenessAnswers;

  boost::asio::awaitable<std::expected<BrowserChromeInstallationEvidence, Failure>> installationEvidence(
      AgentRuntimeBrowserConnectionSetupTarget, AgentSubmissionSourceSnapshot) override {
    ++evidenceReads;
    co_return evidence;
  }

  boost::asio::awaitable<std::expected<void, Failure>> perform(ConversationBrowserConnectionSetupAction action,
                                                               AgentRuntimeBrowserConnectionSetupElicitation,
                                                               AgentSubmissionSourceSnapshot,
                                                               foundation::ContinuousClock::time_point deadline,
                                                               ConversationBrowserSetupLivenessCheck liveness) override {
    actions.push_back(action);
    deadlines.push_back(deadline);
    auto before = liveness();
    livenessAnswers.push_back(co_await std::move(before));
    if (livenessAnswers.back()) co_return std::unexpected(*livenessAnswers.back());
    boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor);
    working = true;
    while (holding) {
      timer.expires_after(std::chrono::milliseconds(1));
      boost::system::error_code waited;
      co_await timer.async_wait(boost::asio::redirect_error(boost::asio::use_awaitable, waited));
      if (waited) break;  // the task was cancelled
    }
    working = false;
    if (checksLivenessAfterWork) {
      auto after = liveness();
      livenessAnswers.push_back(co_await std::move(after));
      if (livenessAnswers.back()) co_return std::unexpected(*livenessAnswers.back());
    }
    co_return outcome;
  }
};

class PageSetupFixture : public MainContextBusFixture {
 protected:
  // The stand-in sends `requests` on "thread/read" (after turn-1 started), withdraws request
  // `withdrawnID` on "thread/list" and completes turn-1 on "model/list"; each cue ends with a marker.
  void startWith(const std::vector<SetupRequest>& requests, const std::string& withdrawnID = "0") {
    std::vector<std::string> sent{
        R"({"op": "notify", "method": "turn/started", "params": {"threadId": "thr_1", "turn": {"id": "turn-1", "status": "inProgress"}}})"};
    for (const auto& request : requests) sent.push_back(setupRequestAction(request));
    sent.emplace_back(kMarker);
    compose(cueScenario(
        {{"thread/read", sent},
         {"thread/list",
          {R"({"op": "notify", "method": "serverRequest/resolved", "params": {"threadId": "thr_1", "requestId": )" +
               withdrawnID + "}}",
           std::string(kMarker)}},
         {"model/list",
          {R"({"op": "notify", "method": "turn/completed", "params": {"threadId": "thr_1", "turn": {"id": "turn-1", "status": "completed"}}})",
           std::string(kMarker)}}}));
    start();
    runtimeChannel_ = openChannel(AgentRuntimeDeliveryScope::runtime());
    threadChannel_ = openChannel(AgentRuntimeDeliveryScope::thread(kSetupThread));
    cue(AgentRuntimeMethod::threadRead);
  }

  // Has the stand-in act on the cue of `method`, and waits until the bus has handled what it sent.
  void cue(AgentRuntimeMethod method) {
    ASSERT_TRUE(await(bus_->executeCommand(method, VadedJSONValue(VadedJSONObject{}), runtimeChannel_->id(),
                                           std::nullopt, deadlineIn(30s), std::nullopt)));
    for (;;) {
      auto next = nextDelivery(threadChannel_);
      ASSERT_TRUE(next && *next) << "the thread's channel ended before the marker";
      const auto* notification = std::get_if<AgentRuntimeDelivery::Notification>(&(*next)->payload());
      if (notification && notification->method == "test/marker") return;
    }
  }

  std::shared_ptr<RecordingSetupPage> makePage() {
    auto page = std::make_shared<RecordingSetupPage>();
    page->bus = bus_;
    return page;
  }

  // The operation digest the bus gave request `id` (its JSON text).
  std::string digestOf(const VadedRequestID& requestID) {
    const auto route = await(bus_->threadRouteSnapshot(kSetupThread));
    const auto found = route.pendingServerRequests.find(requestID);
    return found == route.pendingServerRequests.end() ? std::string(64, '0')
                                                      : found->second.identity.operationDigest.rawValue();
  }

  std::optional<foundation::Uuid> claimOf(const VadedRequestID& requestID) {
    const auto route = await(bus_->threadRouteSnapshot(kSetupThread));
    const auto found = route.pendingServerRequests.find(requestID);
    return found == route.pendingServerRequests.end() ? std::nullopt : found->second.browserConnectionSetupClaimID;
  }

  bool isPending(const VadedRequestID& requestID) {
    return await(bus_->threadRouteSnapshot(kSetupThread)).pendingServerRequests.contains(requestID);
  }

  static VadedJSONValue idJSON(const VadedRequestID& requestID) {
    if (const auto* integer = requestID.ifInteger()) return VadedJSONValue(*integer);
    return VadedJSONValue(*requestID.ifString());
  }

  VadedJSONValue paramsFor(const VadedRequestID& requestID, std::string_view decision) {
    return VadedJSONObject{{"requestID", idJSON(requestID)},
                           {"operationDigest", digestOf(requestID)},
                           {"decision", std::string(decision)}};
  }

  // A signal whose slot is given cancels the command's task.
  std::future<void> begin(const std::shared_ptr<RecordingSetupPage>& page, VadedJSONValue params,
                          std::uint64_t deadlineMilliseconds = 60'000,
                          boost::asio::cancellation_slot cancellation = {}) {
    return foundation::testing::futureOfAwaitable(
        main_.get_executor(), runner_.run(page, std::move(params), deadlineMilliseconds), cancellation);
  }
  void finish(std::future<void>& running) { main_.finish(running, 1ms); }
  // Runs one command to its end.
  void runCommand(const std::shared_ptr<RecordingSetupPage>& page, VadedJSONValue params,
                  std::uint64_t deadlineMilliseconds = 60'000) {
    auto running = begin(page, std::move(params), deadlineMilliseconds);
    finish(running);
  }
  void runMainUntil(const std::function<bool()>& condition) { ASSERT_TRUE(main_.runUntil(condition, 1ms)); }

  // "browser_setup_<action>_<outcome>" of every event so far.
  std::vector<std::string> eventNames() const {
    std::vector<std::string> names;
    for (const auto& event : telemetry_->eventsWithoutStamps()) names.push_back(event.name);
    return names;
  }

  static constexpr std::string_view kAccept =
      R"("result":{"_meta":null,"action":"accept","content":{"preparationCompleted":true}})";
  static constexpr std::string_view kCancel = R"("result":{"_meta":null,"action":"cancel","content":null})";
  static std::string reply(std::string_view id, std::string_view result) {
    return R"({"id":)" + std::string(id) + "," + std::string(result) + "}";
  }

  static constexpr std::string_view kMarker =
      R"({"op": "notify", "method": "test/marker", "params": {"threadId": "thr_1"}})";

  ScopedRecordingClient telemetry_;
  std::shared_ptr<ScriptedSetupCoordinator> coordinator_ = std::make_shared<ScriptedSetupCoordinator>();
  ConversationBrowserConnectionSetupRunner runner_{coordinator_, clock_};
  AgentRuntimeBus::Channel runtimeChannel_;
  AgentRuntimeBus::Channel threadChannel_;
};

}  // namespace wayfern::testing
