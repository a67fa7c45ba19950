// The coordinator against real worker processes over real pipes: the scripted stand-in worker (its
// "code" is its script, see stand_ins/browser_worker/main.cpp), signed as the provider in a package of
// the test's own, and the scripted browser service behind the real call routing.
#include "browser_provider/runtime/coordinator/browser_program_worker_coordinator.hpp"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "browser_provider/approvals/connection_setup/connection_setup_test_values.hpp"
#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "browser_provider/page_state/invocation_context_fixtures.hpp"
#include "browser_provider/routing/browser_call_routing.hpp"
#include "browser_provider/runtime/coordinator/testing/observed_browser_service.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/build_paths.hpp"
#include "libs/code_identity/testing/signed_executable_package.hpp"
#include "platform/sanitizer_environment.hpp"

namespace browser_provider {
namespace {

using namespace std::chrono_literals;
using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

constexpr std::string_view kCompleted = R"(frame {"kind":"worker:completed","result":2})";

std::string frameLine(const Json& value) { return "frame " + *foundation::writeJson(value); }

JsonObject envelopeEvidence(std::string_view code) {
  return JsonObject{{"availableNextSteps", JsonArray{}}, {"decisionRequired", false}, {"details", JsonObject{}},
                    {"reason", std::string(code)},      {"status", "failed"},          {"uncertainty", JsonArray{}}};
}

class BrowserProgramWorkerCoordinatorTest : public ::testing::Test {
 protected:
  using Outcome = std::expected<BrowserProgramRunResult, BrowserProgramFailure>;

  Outcome run(std::string_view code, foundation::Clock& clock) {
    const BrowserProgramWorkerCoordinator coordinator(
        BrowserProgramWorkerLaunch{package_.executablePath(), package_.identityCheck(), package_.blocking()}, service_,
        clock, timing_);
    return coordinator.run(code, page_state_testing::pageStateToolCallContext(), handlers_);
  }
  Outcome run(std::string_view code) { return run(code, clock_); }

  BrowserProgramFailure failureOf(std::string_view code) {
    auto outcome = run(code);
    if (outcome) {
      ADD_FAILURE() << "the run succeeded with " << *foundation::writeJson(outcome->value);
      return BrowserProgramFailure::programCancelled();
    }
    return outcome.error();
  }

  // Whether the browser service was told the invocation is over.
  bool cleanedUp() const {
    const auto operations = service_->scripted.operations();
    return std::find(operations.begin(), operations.end(), "finishInvocation") != operations.end();
  }

  wayfern::testing::SignedExecutablePackage package_{foundation::testing::buildPath("CT_STAND_IN_BROWSER_WORKER"),
                                                     "Contents/Helpers/corvane-talvo-browser-program-provider",
                                                     std::string(kBrowserProgramProviderSigningIdentifier)};
  std::shared_ptr<coordinator_testing::ObservedBrowserService> service_ = std::make_shared<coordinator_testing::ObservedBrowserService>();
  foundation::SystemClock clock_;
  BrowserProgramWorkerCoordinatorTiming timing_;
  int cancellationChecks_ = 0;
  BrowserProgramRunHandlers handlers_{
      .isCancelled = [this]() -> std::expected<bool, BrowserProgramFailure> {
        ++cancellationChecks_;
        return false;
      },
      .requestConnectionSetup = {},
      .requestActionApproval = {},
      .requestFileResolution = {},
  };
};

TEST_F(BrowserProgramWorkerCoordinatorTest, AProgramEndsWithItsFinalValueAfterTheInvocationIsCleanedUp) {
  const auto outcome = run(kCompleted);
  ASSERT_TRUE(outcome.has_value()) << outcome.error().code();
  EXPECT_EQ(outcome->value, BrowserProgramJSONValue(2));
  EXPECT_TRUE(outcome->images.empty());
  EXPECT_TRUE(cleanedUp());
}

TEST_F(BrowserProgramWorkerCoordinatorTest, ASourceOfExactlyTheLimitRunsAndOneByteMoreNeverStartsAWorker) {
  std::string code(kCompleted);
  code += '\n';
  code.resize(65'536, ' ');
  EXPECT_TRUE(run(code).has_value());
  code += ' ';
  EXPECT_EQ(failureOf(code), BrowserProgramFailure::resourceLimit(BrowserProgramResource::programBytes, 65'536));
  // Only the first run reached the service.
  const auto operations = service_->scripted.operations();
  EXPECT_EQ(std::count(operations.begin(), operations.end(), "finishInvocation"), 1);
}

TEST_F(BrowserProgramWorkerCoordinatorTest, EachMalformedOrFailingEnvelopeEndsTheRunWithItsFailure) {
  const std::string code128 = "browserProgram.pageClickFailed";
  JsonObject sevenMembers = envelopeEvidence(code128);
  sevenMembers["extra"] = true;
  struct Case {
    std::string name;
    std::string script;
    BrowserProgramFailure failure;
  };
  const auto violation = [](const char* text) { return BrowserProgramFailure::workerProtocolViolation(text); };
  const std::vector<Case> cases{
      {"not an object", "frame [1]", violation("worker envelope must be an object")},
      {"an empty object", "frame {}", violation("worker envelope must be an object")},
      {"a number for a kind", R"(frame {"kind":7})", violation("worker envelope must be an object")},
      {"an unknown kind", R"(frame {"kind":"worker:other"})", violation("unknown worker envelope kind")},
      {"completed without result", R"(frame {"kind":"worker:completed"})", violation("completed result missing")},
      {"failed with its detail", R"(frame {"detail":"TypeError: x","failure":"browserProgram.workerEvaluationFailed","kind":"worker:failed"})",
       BrowserProgramFailure::workerEvaluationFailed("TypeError: x")},
      {"failed without detail", R"(frame {"failure":"browserProgram.workerEvaluationFailed","kind":"worker:failed"})",
       BrowserProgramFailure::workerEvaluationFailed("browserProgram.workerEvaluationFailed")},
      {"failed with a detail that is no text", R"(frame {"detail":3,"failure":"browserProgram.x","kind":"worker:failed"})",
       BrowserProgramFailure::workerEvaluationFailed("browserProgram.x")},
      {"failed without failure", R"(frame {"detail":"d","kind":"worker:failed"})", violation("worker failure missing")},
      {"a valid browser failure",
       frameLine(JsonObject{{"evidence", envelopeEvidence(code128)}, {"failure", code128}, {"kind", "worker:browserFailure"}}),
       BrowserProgramFailure::forwardedBrowserFailure(code128, BrowserProgramJSONValue(envelopeEvidence(code128)))},
      {"a browser failure with a seventh evidence member",
       frameLine(JsonObject{{"evidence", sevenMembers}, {"failure", code128}, {"kind", "worker:browserFailure"}}),
       violation("forwarded browser failure invalid")},
      {"a browser failure without evidence", R"(frame {"failure":"browserProgram.x","kind":"worker:browserFailure"})",
       violation("forwarded browser failure invalid")},
      {"a frame length of 0", "raw 00000000", BrowserProgramFailure::resourceLimit(BrowserProgramResource::workerFrameBytes, 1'048'576)},
      {"a frame over 1 MiB", "raw 01001000", BrowserProgramFailure::resourceLimit(BrowserProgramResource::workerFrameBytes, 1'048'576)},
      {"a payload that is no JSON", "raw 02000000207b", violation("invalid JSON text")},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    const auto failure = failureOf(each.script);
    EXPECT_EQ(failure.code(), each.failure.code());
    EXPECT_EQ(failure, each.failure) << *foundation::writeJson(failure.evidenceJSON());
  }
}

TEST_F(BrowserProgramWorkerCoordinatorTest, HowTheWorkerEndedIsTheFailureWhenItEndsWithoutItsFinalEnvelope) {
  struct Case {
    std::string script;
    BrowserProgramFailure failure;
  };
  const std::vector<Case> cases{
      {"exit 0", BrowserProgramFailure::workerExited(0)},
      {"exit 5", BrowserProgramFailure::workerExited(5)},
      {"signal SIGKILL", BrowserProgramFailure::workerTerminated(SIGKILL)},
      {"signal SIGSEGV", BrowserProgramFailure::workerTerminated(SIGSEGV)},
      // Its output closed while it lives on: waited for within the grace, then ended.
      {"close-output\nhang", BrowserProgramFailure::workerTerminated(SIGTERM)},
  };
  timing_.endGrace = 200ms;
  for (const auto& each : cases) {
    SCOPED_TRACE(each.script);
    EXPECT_EQ(failureOf(each.script), each.failure);
  }
  EXPECT_TRUE(cleanedUp());
}

TEST_F(BrowserProgramWorkerCoordinatorTest, AWorkerThatExitsWithAStatusAfterCompletingFailsTheRunAfterCleanUp) {
  EXPECT_EQ(failureOf(std::string(kCompleted) + "\nexit 3"), BrowserProgramFailure::workerExited(3));
  EXPECT_TRUE(cleanedUp());
}

TEST_F(BrowserProgramWorkerCoordinatorTest, AFailedCleanUpReplacesTheValue) {
  const auto cleanup = BrowserProgramFailure::pageWaitCleanupFailed("primary", "code", "message");
  service_->scripted.script.cleanupFailure = cleanup;
  EXPECT_EQ(failureOf(kCompleted), cleanup);
  // And it replaces the exchange's own failure too.
  EXPECT_EQ(failureOf("exit 4"), cleanup);
}

TEST_F(BrowserProgramWorkerCoordinatorTest, CancellationEndsAComputingProgramWithinAPollInterval) {
  handlers_.isCancelled = [this]() -> std::expected<bool, BrowserProgramFailure> { return ++cancellationChecks_ > 3; };
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(failureOf("hang"), BrowserProgramFailure::programCancelled());
  // Three looks 50 ms apart, then the end (SIGTERM ends the stand-in at once).
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_EQ(cancellationChecks_, 4);
  EXPECT_TRUE(cleanedUp());
  // A cancellation check that fails ends the run with its failure.
  const auto lost = BrowserProgramFailure::mcpWriteFailed(EPIPE);
  handlers_.isCancelled = [&]() -> std::expected<bool, BrowserProgramFailure> { return std::unexpected(lost); };
  EXPECT_EQ(failureOf("hang"), lost);
}

TEST_F(BrowserProgramWorkerCoordinatorTest, TheDeadlinePassesOnTheGivenClockWhileTheProgramWaits) {
  foundation::VirtualClock clock;
  // Each look moves the virtual clock 10 s: the 30 s deadline passes after the third, in real
  // milliseconds.
  handlers_.isCancelled = [&]() -> std::expected<bool, BrowserProgramFailure> {
    ++cancellationChecks_;
    clock.advance(10s);
    return false;
  };
  const auto start = std::chrono::steady_clock::now();
  const auto outcome = run("hang", clock);
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error(), BrowserProgramFailure::workerDeadlineExceeded());
  EXPECT_EQ(cancellationChecks_, 3);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST_F(BrowserProgramWorkerCoordinatorTest, AWorkerPastItsMemoryBoundIsEnded) {
  // 44 MiB past the limit this build holds the worker to.
  const auto limitMebibytes = platform::residentLimitOfThisBuild(kWorkerResidentBytesMaximum) >> 20;
  const auto failure = failureOf("grow-rss " + std::to_string(limitMebibytes + 44) + "\nhang");
  ASSERT_EQ(failure.kind(), BrowserProgramFailure::Case::workerMemoryLimitExceeded);
  EXPECT_GT(std::get<std::uint64_t>(failure.payload()), 268'435'456u);
  EXPECT_TRUE(cleanedUp());
}

TEST_F(BrowserProgramWorkerCoordinatorTest, WhatTheWorkerWritesOnStandardErrorNeverBlocksIt) {
  const auto outcome = run("stderr 1048576\n" + std::string(kCompleted));
  ASSERT_TRUE(outcome.has_value()) << outcome.error().code();
  EXPECT_EQ(outcome->value, BrowserProgramJSONValue(2));
}

std::string repeatedLines(std::string_view line, int count) {
  std::string lines;
  for (int i = 0; i < count; ++i) lines.append(line).append("\n");
  return lines;
}

std::string requestID(int call) {
  std::string number = std::to_string(call);
  return "00000000-0000-4000-8000-" + std::string(12 - number.size(), '0') + number;
}

TEST_F(BrowserProgramWorkerCoordinatorTest, ACallFrameAfterTheSixtyFourthEndsTheRunWithoutBeingExecuted) {
  const auto failure = failureOf(repeatedLines("call browser.tabs.list 0", 65));
  EXPECT_EQ(failure, BrowserProgramFailure::resourceLimit(BrowserProgramResource::browserSubcalls, 64));
  const auto operations = service_->scripted.operations();
  EXPECT_EQ(std::count(operations.begin(), operations.end(), "executeCall"), 64);
}

TEST_F(BrowserProgramWorkerCoordinatorTest, TwoCallsOfAMebibyteInFlightWithAnswersOfAMebibyteComplete) {
  // Each call and each answer is sixteen times what a pipe holds, and the worker reads no answer before
  // it has written both calls: answers written while the worker's calls wait would deadlock the two.
  service_->scripted.script.results["browser.page.evaluate"] = BrowserProgramJSONValue(std::string(1'040'000, 'r'));
  const auto outcome = run("call browser.page.evaluate 1040000\ncall browser.page.evaluate 1040000\nanswers 2\n"
                           "complete-with-answer-sizes");
  ASSERT_TRUE(outcome.has_value()) << outcome.error().code();
  const auto answerBytes = static_cast<long long>(
      encodedData(browserCallSuccessAnswer(requestID(1), BrowserProgramJSONValue(std::string(1'040'000, 'r'))))->size());
  EXPECT_EQ(outcome->value, BrowserProgramJSONValue(JsonArray{answerBytes, answerBytes}));
}

TEST_F(BrowserProgramWorkerCoordinatorTest, AFailedBrowserCallIsAnsweredToTheProgramAndTheRunGoesOn) {
  const auto missing = BrowserProgramFailure::tabNotFound("TARGET_GONE", "no tab 4");
  service_->scripted.script.results["browser.tabs.get"] = std::unexpected(missing);
  const auto outcome = run("call browser.tabs.get 0\nanswers 1\ncall browser.tabs.list 0\nanswers 1\ncomplete-with-answers");
  ASSERT_TRUE(outcome.has_value()) << outcome.error().code();
  const auto* answers = outcome->value.ifArray();
  ASSERT_NE(answers, nullptr);
  ASSERT_EQ(answers->size(), 2u);
  EXPECT_EQ(BrowserProgramJSONValue((*answers)[0]), browserCallFailureAnswer(missing, requestID(1)));
  EXPECT_EQ((*answers)[1].find("succeeded")->ifBool() != nullptr && *(*answers)[1].find("succeeded")->ifBool(), true);
}

TEST_F(BrowserProgramWorkerCoordinatorTest, EachCallNeedingASetupIsAskedForAndAFailingOneCarriesThePreparationContext) {
  const auto setup = std::make_shared<const BrowserProgramConnectionSetupRequest>(
      setup_testing::setupRequest(BrowserProgramConnectionSetupTargetScope::general, true, "missing"));
  const auto stale = BrowserProgramFailure::stalePageReference("connection-gone");
  service_->scripted.script.setups["browser.connection.prepare"] = setup;
  service_->scripted.script.setups["browser.tabs.list"] = setup;
  service_->scripted.script.results["browser.tabs.list"] = std::unexpected(stale);
  service_->scripted.script.looks = {BrowserSetupConnectionObservation::exactlyOne,
                                     BrowserSetupConnectionObservation::otherwise};
  std::vector<BrowserProgramConnectionSetupRequest> shown;
  handlers_.requestConnectionSetup = [&shown](const BrowserProgramConnectionSetupRequest& request)
      -> std::expected<BrowserProgramConnectionSetupOutcome, BrowserProgramFailure> {
    shown.push_back(request);
    return BrowserProgramConnectionSetupOutcome{BrowserProgramConnectionSetupOutcome::Completed{}};
  };

  const auto outcome =
      run("call browser.connection.prepare 0\nanswers 1\ncall browser.tabs.list 0\nanswers 1\ncomplete-with-answers");

  ASSERT_TRUE(outcome.has_value()) << outcome.error().code();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], *setup);
  const auto* answers = outcome->value.ifArray();
  ASSERT_NE(answers, nullptr);
  ASSERT_EQ(answers->size(), 2u);
  EXPECT_EQ(BrowserProgramJSONValue(*(*answers)[0].find("result")->find("preparationContext")), setup->preparationContext());
  EXPECT_EQ(BrowserProgramJSONValue((*answers)[1]),
            browserCallFailureAnswer(setup->decoratePreparationFailure(stale), requestID(2)));
}

TEST_F(BrowserProgramWorkerCoordinatorTest, ADeferredCallIsAnsweredWhenItsWaitCompletes) {
  service_->scripted.script.deferrals["browser.page.waitForURL"] = std::chrono::steady_clock::now() + 5s;
  service_->queuedCompletions.push_back({requestID(1), BrowserProgramJSONValue("https://example.test/done")});
  service_->queuedCompletions.push_back({requestID(2), BrowserProgramFailure::pageNavigationBlocked("blocked")});
  const auto outcome = run("call browser.page.waitForURL 0\ncall browser.page.waitForURL 0\nanswers 2\ncomplete-with-answers");
  ASSERT_TRUE(outcome.has_value()) << outcome.error().code();
  EXPECT_EQ(outcome->value,
            BrowserProgramJSONValue(JsonArray{
                browserCallSuccessAnswer(requestID(1), BrowserProgramJSONValue("https://example.test/done")),
                browserCallFailureAnswer(BrowserProgramFailure::pageNavigationBlocked("blocked"), requestID(2))}));
  // Nothing was executed: the waits were the service's.
  const auto operations = service_->scripted.operations();
  EXPECT_EQ(std::count(operations.begin(), operations.end(), "executeCall"), 0);
}

TEST_F(BrowserProgramWorkerCoordinatorTest, AScreenshotReferencedTwiceIsOneImageBehindTwoEqualPlaceholders) {
  const auto outcome = run("call browser.page.screenshot 0\nanswers 1\ncomplete-with-answers 2");
  ASSERT_TRUE(outcome.has_value()) << outcome.error().code();
  ASSERT_EQ(outcome->images.size(), 1u);
  const auto* answers = outcome->value.ifArray();
  ASSERT_NE(answers, nullptr);
  ASSERT_EQ(answers->size(), 2u);
  const Json* first = (*answers)[0].find("result");
  const Json* second = (*answers)[1].find("result");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(*first, *second);
  // The reference itself is gone from the value.
  EXPECT_NE(*first, Json(outcome->images.front().reference));
}

TEST_F(BrowserProgramWorkerCoordinatorTest, AConnectionSetupGoesThroughItsFormAndMarksTheCallsAnswerOrFailure) {
  using SetupOutcome = BrowserProgramConnectionSetupOutcome;
  const auto request = std::make_shared<const BrowserProgramConnectionSetupRequest>(
      setup_testing::setupRequest(BrowserProgramConnectionSetupTargetScope::general, true));
  service_->scripted.script.setups["browser.connection.prepare"] = request;
  std::vector<std::string> forms;
  SetupOutcome answer{SetupOutcome::Completed{}};
  handlers_.requestConnectionSetup = [&](const BrowserProgramConnectionSetupRequest& shown)
      -> std::expected<SetupOutcome, BrowserProgramFailure> {
    forms.push_back(shown.setupID);
    return answer;
  };
  timing_.pause = [](std::chrono::milliseconds) {};
  // Completed, and the first look sees the connection: the call runs, its answer carries the setup's context.
  service_->scripted.script.looks = {BrowserSetupConnectionObservation::exactlyOne};
  const auto completed = run("call browser.connection.prepare 0\nanswers 1\ncomplete-with-answers");
  ASSERT_TRUE(completed.has_value()) << completed.error().code();
  EXPECT_EQ(forms, std::vector<std::string>{request->setupID});
  const auto* answers = completed->value.ifArray();
  ASSERT_TRUE(answers != nullptr && answers->size() == 1);
  const Json* result = (*answers)[0].find("result");
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(BrowserProgramJSONValue(*result->find("preparationContext")), request->preparationContext());
  // Declined: the run ends with the decline, which carries the setup's context too.
  answer = SetupOutcome{SetupOutcome::Declined{}};
  const auto declined = failureOf("call browser.connection.prepare 0\nanswers 1\ncomplete-with-answers");
  EXPECT_EQ(declined.code(), "browserProgram.browserSetupDeclined");
  EXPECT_NE(declined.evidenceJSON().find("details")->find("preparationContext"), nullptr)
      << *foundation::writeJson(declined.evidenceJSON());
}

}  // namespace
}  // namespace browser_provider
