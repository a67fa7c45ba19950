#include "browser_provider/routing/browser_call_routing.hpp"

#include <gtest/gtest.h>

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/approvals/connection_setup/connection_setup_test_values.hpp"
#include "browser_provider/approvals/upload/browser_program_file_resolution_request.hpp"
#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "browser_provider/service/scripted/scripted_browser_service.hpp"
#include "browser_provider/service/unbuilt_browser_service.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/json/json_text.hpp"

namespace browser_provider::routing_testing {
namespace {

using namespace std::chrono_literals;
using Json = foundation::Json;
using Outcome = BrowserProgramActionApprovalOutcome;
using Files = BrowserProgramFileResolutionOutcome;

constexpr std::string_view kRequestID = "7f0c3d9e-1b2a-4c5d-8e6f-0a1b2c3d4e5f";
const BrowserPageTarget kTarget{"instance-1", "connection-1", 7};

BrowserProgramToolCallContext toolCallContext() {
  return BrowserProgramToolCallContext::make({"thread-1", "turn-1", "call-1", 1, "thread-1", "thread-1"}).value();
}

Json callEnvelope(Json arguments = Json(foundation::JsonObject{}), std::string_view method = "browser.page.click",
                  std::string_view requestID = kRequestID) {
  return foundation::JsonObject{{"arguments", std::move(arguments)},
                                {"kind", "worker:browserCall"},
                                {"method", std::string(method)},
                                {"requestId", std::string(requestID)}};
}

BrowserProgramActionApprovalRequest approvalRequest(std::string method, bool requiresConfirmation) {
  BrowserProgramActionApprovalRequest request;
  request.method = std::move(method);
  request.programSubcallID = std::string(kRequestID);
  request.target = kTarget;
  request.requiresConfirmation = requiresConfirmation;
  request.operationDigest = std::string(64, 'a');
  request.message = "Click the button?";
  request.presentation = foundation::JsonObject{};
  return request;
}

BrowserProgramFileResolutionRequest fileRequest() {
  BrowserProgramFileResolutionRequest request;
  request.resolutionID = "0a0b0c0d-0000-4000-8000-000000000001";
  request.method = "browser.fileChooser.setFiles";
  request.programSubcallID = std::string(kRequestID);
  request.binding.identifier = "chooser-1";
  request.binding.target = BrowserPageTarget{"instance-2", "connection-2", 9};
  request.operationDigest = std::string(64, 'b');
  return request;
}

// One run around the routing: a scripted service, a virtual clock, the run's handlers and the answers the
// worker would read.
template <typename Service>
struct RoutingRunOn {
  Service service;
  foundation::VirtualClock clock;
  BrowserProgramInvocationContext context{"5e5e5e5e-0000-4000-8000-000000000000", toolCallContext()};
  std::chrono::steady_clock::time_point deadline = clock.now() + 30s;
  std::vector<BrowserProgramJSONValue> answers;
  std::vector<BrowserProgramActionApprovalRequest> approvalsAsked;
  std::vector<BrowserProgramFileResolutionRequest> filesAsked;
  BrowserCallStep<Outcome> approvalAnswer = Outcome::approved;
  BrowserCallStep<Files> fileAnswer = Files{Files::Accepted{}};
  foundation::Clock::Duration userTime = 0s;  // how long the user takes in each form
  std::optional<BrowserProgramFailure> writeFailure;

  bool cancelled = false;
  // The setup interaction: nothing when the call proceeds, else the watch's outcome.
  std::function<BrowserCallStep<std::optional<BrowserSetupConnectionNotObserved>>(std::vector<BrowserProgramJSONValue>&)>
      setupInteraction = [](std::vector<BrowserProgramJSONValue>&) -> BrowserCallStep<std::optional<BrowserSetupConnectionNotObserved>> {
    ADD_FAILURE() << "no setup was scripted";
    return std::nullopt;
  };

  BrowserCallRun run() {
    return BrowserCallRun{
        service,
        context,
        clock,
        deadline,
        [this]() -> BrowserCallStep<bool> { return cancelled; },
        [this](const BrowserProgramActionApprovalRequest& request) {
          approvalsAsked.push_back(request);
          clock.advance(userTime);
          return approvalAnswer;
        },
        [this](const BrowserProgramFileResolutionRequest& request) {
          filesAsked.push_back(request);
          clock.advance(userTime);
          return fileAnswer;
        },
        [this](const BrowserProgramConnectionSetupRequest&, std::string_view, const BrowserProgramJSONValue&,
               std::vector<BrowserProgramJSONValue>& observed) {
          clock.advance(userTime);
          return setupInteraction(observed);
        },

        [this](const BrowserProgramJSONValue& answer) -> BrowserCallStep<void> {
          if (writeFailure) return std::unexpected(*writeFailure);
          answers.push_back(answer);
          return {};
        }};
  }

  BrowserCallStep<void> execute(const Json& envelope) {
    auto borrowed = run();
    return executeBrowserCall(envelope, borrowed);
  }
};
using RoutingRun = RoutingRunOn<ScriptedBrowserService>;

TEST(BrowserCallRouting, RefusesAnEnvelopeWithoutAUuidRequestIdAStringMethodAndArguments) {
  const Json cases[] = {
      Json(nullptr),
      Json(foundation::JsonArray{}),
      foundation::JsonObject{{"arguments", Json(nullptr)}, {"method", "browser.tabs.list"}},
      foundation::JsonObject{{"arguments", Json(nullptr)}, {"requestId", std::string(kRequestID)}},
      foundation::JsonObject{{"method", "browser.tabs.list"}, {"requestId", std::string(kRequestID)}},
      callEnvelope(Json(nullptr), "browser.tabs.list", "not-a-uuid"),
      callEnvelope(Json(nullptr), "browser.tabs.list", "7f0c3d9e1b2a4c5d8e6f0a1b2c3d4e5f"),
      foundation::JsonObject{{"arguments", Json(nullptr)}, {"method", "browser.tabs.list"}, {"requestId", 7}},
      foundation::JsonObject{{"arguments", Json(nullptr)}, {"method", 3}, {"requestId", std::string(kRequestID)}},
  };
  for (const auto& envelope : cases) {
    RoutingRun run;
    const auto outcome = run.execute(envelope);
    ASSERT_FALSE(outcome.has_value()) << foundation::writeJson(envelope).value_or("?");
    EXPECT_EQ(outcome.error(), BrowserProgramFailure::workerProtocolViolation("invalid browser call"));
    EXPECT_TRUE(run.answers.empty());
    EXPECT_TRUE(run.service.questions.empty());
  }
}

TEST(BrowserCallRouting, ExecutesAPlainCallThroughEveryQuestionAndEchoesTheRequestId) {
  const std::string upperCaseID = "7F0C3D9E-1B2A-4C5D-8E6F-0A1B2C3D4E5F";
  RoutingRun run;
  // Null arguments are the service's to judge.
  ASSERT_TRUE(run.execute(callEnvelope(Json(nullptr), "browser.tabs.list", upperCaseID)));
  EXPECT_EQ(run.service.operations(), (std::vector<std::string>{"prepareConnection", "makeApprovalRequest",
                                                                "makeFileResolutionRequest", "deferBrowserCall",
                                                                "executeCall"}));
  ASSERT_EQ(run.answers.size(), 1u);
  EXPECT_EQ(run.answers[0],
            BrowserProgramJSONValue(foundation::JsonObject{
                {"kind", "worker:browserResult"},
                {"requestId", upperCaseID},
                {"result", foundation::JsonObject{{"arguments", Json(nullptr)}, {"method", "browser.tabs.list"}}},
                {"succeeded", true}}));
}

TEST(BrowserCallRouting, AnswersBrowserFailuresToTheProgramWhereverTheyArise) {
  const auto failure = BrowserProgramFailure::tabNotFound("TARGET_GONE", "no tab 7");
  struct Case {
    const char* name;
    std::function<void(ScriptedBrowserService::Script&)> script;
    std::string lastOperation;
  };
  const std::string method = "browser.page.click";
  const Case cases[] = {
      {"approval request", [&](auto& script) { script.approvals.emplace(method, std::unexpected(failure)); },
       "makeApprovalRequest"},
      {"file request", [&](auto& script) { script.fileResolutions.emplace(method, std::unexpected(failure)); },
       "makeFileResolutionRequest"},
      {"deferral", [&](auto& script) { script.deferrals.emplace(method, std::unexpected(failure)); },
       "deferBrowserCall"},
      {"execution", [&](auto& script) { script.results.emplace(method, std::unexpected(failure)); }, "executeCall"},
  };
  for (const auto& c : cases) {
    RoutingRun run;
    c.script(run.service.script);
    ASSERT_TRUE(run.execute(callEnvelope())) << c.name;
    EXPECT_EQ(run.service.operations().back(), c.lastOperation) << c.name;
    ASSERT_EQ(run.answers.size(), 1u) << c.name;
    EXPECT_EQ(run.answers[0], browserCallFailureAnswer(failure, kRequestID)) << c.name;
  }
  // The failure answer's shape.
  EXPECT_EQ(browserCallFailureAnswer(failure, kRequestID),
            BrowserProgramJSONValue(foundation::JsonObject{{"evidence", failure.evidenceJSON()},
                                        {"failure", "browserProgram.tabNotFound"},
                                        {"kind", "worker:browserResult"},
                                        {"requestId", std::string(kRequestID)},
                                        {"succeeded", false}}));
}

TEST(BrowserCallRouting, AsksEveryApprovalButADialogDismissalAndEndsTheRunWhenRefused) {
  const Json target = kTarget.jsonValue();
  const std::string digest(64, 'a');
  struct Case {
    std::string method;
    bool requiresConfirmation;
    BrowserCallStep<Outcome> answer;
    bool asked;
    std::optional<BrowserProgramFailure> runFailure;
  };
  const Case cases[] = {
      {"browser.page.click", true, Outcome::approved, true, std::nullopt},
      // Put to the user whatever the request says.
      {"browser.page.click", false, Outcome::approved, true, std::nullopt},
      {"browser.dialog.respond", true, Outcome::approved, true, std::nullopt},
      {"browser.dialog.respond", false, Outcome::declined, false, std::nullopt},
      {"browser.page.click", true, Outcome::declined, true,
       BrowserProgramFailure::actionApprovalDeclined("browser.page.click", digest, target)},
      {"browser.page.click", true, Outcome::cancelled, true,
       BrowserProgramFailure::actionApprovalCancelled("browser.page.click", digest, target)},
      {"browser.page.click", true, std::unexpected(BrowserProgramFailure::mcpWriteFailed(32)), true,
       BrowserProgramFailure::mcpWriteFailed(32)},
  };
  for (const auto& c : cases) {
    RoutingRun run;
    run.service.script.approvals.emplace(c.method, approvalRequest(c.method, c.requiresConfirmation));
    run.approvalAnswer = c.answer;
    const auto outcome = run.execute(callEnvelope(foundation::JsonObject{}, c.method));
    const std::string name = c.method + (c.requiresConfirmation ? " confirm" : " plain");
    EXPECT_EQ(run.approvalsAsked.size(), c.asked ? 1u : 0u) << name;
    if (c.runFailure) {
      ASSERT_FALSE(outcome.has_value()) << name;
      EXPECT_EQ(outcome.error(), *c.runFailure) << name;
      EXPECT_TRUE(run.answers.empty()) << name;
      EXPECT_NE(run.service.operations().back(), "executeCall") << name;
      continue;
    }
    ASSERT_TRUE(outcome.has_value()) << name;
    // The request goes to the execution whether or not the user was asked.
    ASSERT_EQ(run.service.questions.back().operation, "executeCall") << name;
    EXPECT_TRUE(run.service.questions.back().approvalGiven) << name;
  }
}

TEST(BrowserCallRouting, TimeInAFormMovesTheDeadlineAndTheWaitersLater) {
  struct Case {
    const char* name;
    bool fileForm;
    bool handlerFails;
    foundation::Clock::Duration moved;
  };
  const Case cases[] = {
      {"approval", false, false, 20s},
      {"file choice", true, false, 20s},
      // A form whose handler failed moves nothing.
      {"failed approval", false, true, 0s},
  };
  for (const auto& c : cases) {
    RoutingRun run;
    run.userTime = 20s;
    const auto before = run.deadline;
    if (c.fileForm) {
      run.service.script.fileResolutions.emplace("browser.page.click", fileRequest());
    } else {
      run.service.script.approvals.emplace("browser.page.click", approvalRequest("browser.page.click", true));
    }
    if (c.handlerFails) run.approvalAnswer = std::unexpected(BrowserProgramFailure::mcpWriteFailed(32));
    (void)run.execute(callEnvelope());
    EXPECT_EQ(run.deadline - before, c.moved) << c.name;
    if (c.moved > 0s) {
      EXPECT_EQ(run.service.extensions, std::vector<double>{20.0}) << c.name;
    } else {
      EXPECT_TRUE(run.service.extensions.empty()) << c.name;
    }
  }
}

TEST(BrowserCallRouting, AcceptedFilesReachTheExecutionAndARefusalEndsTheRun) {
  const auto request = fileRequest();
  const Json target = request.binding.target.jsonValue();
  const std::string digest(64, 'b');
  const std::string method = "browser.fileChooser.setFiles";
  BrowserProgramResolvedUploadFile file;
  file.path = "/tmp/a.txt";
  file.name = "a.txt";
  struct Case {
    const char* name;
    Files answer;
    std::optional<BrowserProgramFailure> runFailure;
    std::size_t files;
  };
  const Case cases[] = {
      {"accepted", Files{Files::Accepted{{file, file}}}, std::nullopt, 2},
      {"declined", Files{Files::Declined{}}, BrowserProgramFailure::fileResolutionDeclined(method, digest, target), 0},
      {"cancelled", Files{Files::Cancelled{}}, BrowserProgramFailure::fileResolutionCancelled(method, digest, target), 0},
  };
  for (const auto& c : cases) {
    RoutingRun run;
    run.service.script.fileResolutions.emplace(method, request);
    run.fileAnswer = c.answer;
    const auto outcome = run.execute(callEnvelope(foundation::JsonObject{}, method));
    ASSERT_EQ(run.filesAsked.size(), 1u) << c.name;
    if (c.runFailure) {
      ASSERT_FALSE(outcome.has_value()) << c.name;
      EXPECT_EQ(outcome.error(), *c.runFailure) << c.name;
      EXPECT_TRUE(run.answers.empty()) << c.name;
      continue;
    }
    ASSERT_TRUE(outcome.has_value()) << c.name;
    const auto& executed = run.service.questions.back();
    EXPECT_EQ(executed.operation, "executeCall") << c.name;
    EXPECT_TRUE(executed.fileResolutionGiven) << c.name;
    EXPECT_EQ(executed.acceptedFileCount, c.files) << c.name;
  }
}

TEST(BrowserCallRouting, ADeferredWaitAnswersLaterAndMovesTheDeadlineToItsOwnEnd) {
  struct Case {
    foundation::Clock::Duration waitEnds;
    foundation::Clock::Duration runDeadline;
    foundation::Clock::Duration expected;
  };
  const Case cases[] = {{60s, 10s, 60s}, {5s, 10s, 10s}, {10s, 10s, 10s}};
  for (const auto& c : cases) {
    RoutingRun run;
    run.deadline = run.clock.now() + c.runDeadline;
    run.service.script.deferrals.emplace("browser.page.waitForURL", run.clock.now() + c.waitEnds);
    ASSERT_TRUE(run.execute(callEnvelope(foundation::JsonObject{}, "browser.page.waitForURL")));
    EXPECT_TRUE(run.answers.empty());
    EXPECT_EQ(run.service.operations().back(), "deferBrowserCall");
    EXPECT_EQ(run.deadline - run.clock.now(), c.expected);
  }
}

TEST(BrowserCallRouting, AnUnwritableAnswerEndsTheRunWithTheWritersFailure) {
  const auto writeFailure = BrowserProgramFailure::socketOperationFailed("write-frame", EPIPE);
  for (const bool failingCall : {false, true}) {
    RoutingRun run;
    run.writeFailure = writeFailure;
    if (failingCall) {
      run.service.script.results.emplace("browser.page.click",
                                         std::unexpected(BrowserProgramFailure::targetClosed("TARGET_GONE", "closed")));
    }
    const auto outcome = run.execute(callEnvelope());
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error(), writeFailure);
  }
}

TEST(BrowserCallRouting, AConnectionSetupCarriesItsContextOrAnswersTheWaitThatMissedTheConnection) {
  using Scope = BrowserProgramConnectionSetupTargetScope;
  using Interaction = BrowserCallStep<std::optional<BrowserSetupConnectionNotObserved>>;
  const std::string method = "browser.connection.prepare";
  const auto request = std::make_shared<const BrowserProgramConnectionSetupRequest>(setup_testing::setupRequest(Scope::general, true));
  const BrowserSetupConnectionNotObserved timedOut{"targetConnectionObservationTimedOut", "timedOut"};
  const Json connection = foundation::JsonObject{{"connectionId", "connection-9"}};
  const auto closed = BrowserProgramFailure::targetClosed("TARGET_GONE", "closed");
  const auto declined = BrowserProgramFailure::browserSetupDeclined(Scope::general, std::string(64, 'd'));
  const auto unavailable = BrowserProgramFailure::forwarded("browserProgram.sourceWindowUnavailable");
  const Json echoed = foundation::JsonObject{{"arguments", foundation::JsonObject{}}, {"method", method}};
  const Json waited = foundation::JsonObject{{"code", timedOut.code},
                                             {"observedConnections", foundation::JsonArray{connection}},
                                             {"reason", timedOut.reason},
                                             {"sourceTarget", foundation::JsonObject{}}};
  struct Case {
    const char* name;
    Interaction interaction;
    std::optional<BrowserProgramFailure> callFailure;    // what the execution fails with
    std::optional<BrowserProgramFailure> sourceFailure;  // what resolving the source fails with
    bool cancelled;
    std::optional<BrowserProgramJSONValue> answer;       // the answer to the worker, when the run goes on
    std::optional<BrowserProgramFailure> runFailure;
    bool executed;
  };
  const Case cases[] = {
      {"observed", std::nullopt, std::nullopt, std::nullopt, false,
       browserCallSuccessAnswer(kRequestID, request->attachPreparationContext(echoed)), std::nullopt, true},
      {"observed, the call fails", std::nullopt, closed, std::nullopt, false,
       browserCallFailureAnswer(request->decoratePreparationFailure(closed), kRequestID), std::nullopt, true},
      {"not observed", timedOut, std::nullopt, std::nullopt, false, browserCallSuccessAnswer(kRequestID, waited),
       std::nullopt, false},
      {"not observed, then cancelled", timedOut, std::nullopt, std::nullopt, true, std::nullopt,
       BrowserProgramFailure::programCancelled(), false},
      {"not observed, source gone", timedOut, std::nullopt, unavailable, false, std::nullopt,
       request->decoratePreparationFailure(unavailable), false},
      {"declined", std::unexpected(declined), std::nullopt, std::nullopt, false, std::nullopt,
       request->decoratePreparationFailure(declined), false},
  };
  for (const auto& c : cases) {
    RoutingRun run;
    run.userTime = 20s;
    const auto before = run.deadline;
    run.cancelled = c.cancelled;
    run.service.script.setups.emplace(method, request);
    run.service.script.inventory = {connection};
    if (c.callFailure) run.service.script.results.emplace(method, std::unexpected(*c.callFailure));
    if (c.sourceFailure) run.service.script.sourceTarget = std::unexpected(*c.sourceFailure);
    run.setupInteraction = [&](std::vector<BrowserProgramJSONValue>& observed) {
      observed = {connection};
      return c.interaction;
    };
    const auto outcome = run.execute(callEnvelope(foundation::JsonObject{}, method));
    // The time the setup took is the user's, whatever came of it: the run and its waits get it back.
    EXPECT_EQ(run.deadline - before, 20s) << c.name;
    EXPECT_EQ(run.service.extensions, std::vector<double>{20.0}) << c.name;
    const auto operations = run.service.operations();
    EXPECT_EQ(std::find(operations.begin(), operations.end(), "executeCall") != operations.end(), c.executed) << c.name;
    if (c.runFailure) {
      ASSERT_FALSE(outcome.has_value()) << c.name;
      EXPECT_EQ(outcome.error(), *c.runFailure) << c.name;
      EXPECT_TRUE(run.answers.empty()) << c.name;
      continue;
    }
    ASSERT_TRUE(outcome.has_value()) << c.name << ": " << outcome.error().code();
    ASSERT_EQ(run.answers.size(), 1u) << c.name;
    EXPECT_EQ(run.answers[0], *c.answer) << c.name;
  }
}

// The provider without its browser connection answers every call with a failure naming the method, and
// the program runs on.
TEST(BrowserCallRouting, WithoutTheBrowserConnectionEveryCallFailsNamingItsMethod) {
  for (const std::string method : {"browser.tabs.list", "browser.page.click", "browser.page.waitForURL",
                                   "browser.fileChooser.setFiles", "browser.connection.prepare"}) {
    RoutingRunOn<UnbuiltBrowserService> run;
    ASSERT_TRUE(run.execute(callEnvelope(foundation::JsonObject{}, method))) << method;
    ASSERT_EQ(run.answers.size(), 1u) << method;
    EXPECT_EQ(run.answers[0], browserCallFailureAnswer(BrowserProgramFailure::browserMethodUnavailable(method), kRequestID))
        << method;
    EXPECT_TRUE(run.approvalsAsked.empty() && run.filesAsked.empty()) << method;
  }
}

}  // namespace
}  // namespace browser_provider::routing_testing
