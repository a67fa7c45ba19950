// The desktop program tool end to end: calls as the runtime bus hands them over, the real worker
// behind them.
#include "app/computer_use/program_host/computer_program_tool.hpp"

#include <gtest/gtest.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <string>
#include <vector>

#include "app/computer_use/program_host/computer_program_cell_output.hpp"
#include "app/computer_use/program_host/testing/computer_program_worker_package.hpp"
#include "app/computer_use/program_tool/computer_program_tool_description.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/io_context_wait.hpp"
#include "platform/broken_pipe_signal.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using foundation::Json;
using foundation::JsonObject;
using testing::ComputerProgramWorkerPackage;
namespace Texts = ComputerProgramAnswerTexts;

constexpr std::string_view kNoUsage = R"({"computerVisionUsage":[]})";

// Answers the describe methods with a model and its usage, and records every request with its context.
class RecordingRouter final : public ComputerProgramNativeRouting {
 public:
  boost::asio::awaitable<std::expected<ComputerProgramNativeReply, ComputerProgramNativeRoutingFailure>> route(
      ComputerProgramNativeRequest request, ComputerProgramExecutionContext context) override {
    contexts.push_back(context);
    if (request.method != "describe" && request.method != "describeImages") co_return std::unexpected(ComputerProgramNativeRoutingFailure::unavailable);
    ComputerProgramNativeReply reply;
    reply.success = true;
    reply.value = JsonObject{{"answer", "a cat"}, {"model", "vision-1"}, {"usage", JsonObject{{"tokens", 12}}}};
    co_return reply;
  }
  boost::asio::awaitable<void> releaseTurn(ComputerToolCallScope turn) override {
    releasedTurns.push_back(std::move(turn));
    co_return;
  }
  boost::asio::awaitable<void> releaseAll() override {
    ++runtimeStops;
    co_return;
  }
  boost::asio::awaitable<void> stopThread(AgentRuntimeGeneration, ThreadID threadID) override {
    threadReleases.push_back("stop " + threadID.rawValue());
    co_return;
  }
  boost::asio::awaitable<void> releaseThread(AgentRuntimeGeneration, ThreadID threadID) override {
    threadReleases.push_back("release " + threadID.rawValue());
    co_return;
  }
  boost::asio::awaitable<std::vector<ComputerScrollWindowRoutingFailure>> endProgram(foundation::Uuid programID) override {
    endedPrograms.push_back(programID);
    co_return std::exchange(warningsAtProgramEnd, {});
  }
  std::vector<ComputerProgramExecutionContext> contexts;
  std::vector<foundation::Uuid> endedPrograms;
  // What the next program's end meets.
  std::vector<ComputerScrollWindowRoutingFailure> warningsAtProgramEnd;
  std::vector<std::string> threadReleases;
  std::vector<ComputerToolCallScope> releasedTurns;
  int runtimeStops = 0;
};

class ComputerProgramToolTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { platform::ignoreBrokenPipeSignal(); }

  ComputerProgramToolTest()
      : router_(std::make_shared<RecordingRouter>()),
        tool_(std::make_shared<ComputerProgramTool>(
            io_.get_executor(), MacOSComputerProgramProcessConfiguration{package_.launch(), &clock_, router_, 2'000ms},
            router_)) {}
  ~ComputerProgramToolTest() override { wait(tool_->releaseAll()); }

  static ThreadID thread(const std::string& name) { return ThreadID::initValidatingAppServerValue(name).value(); }

  ComputerProgramToolCall call(Json arguments, const std::string& threadName = "thr_1",
                               std::optional<std::string> toolNamespace = std::string(kComputerProgramNamespace),
                               std::string tool = std::string(kComputerProgramTool)) {
    return {generation_,
            thread(threadName),
            AgentTurnID::initValidatingAppServerValue("turn_1").value(),
            std::move(toolNamespace),
            std::move(tool),
            std::move(arguments),
            std::nullopt};
  }

  template <typename T>
  T wait(boost::asio::awaitable<T> operation) {
    return foundation::testing::waitOnIoContext(io_, foundation::testing::futureOfAwaitable(io_.get_executor(), std::move(operation)),
                                                60s, "the program tool");
  }

  ComputerToolOutcome dispatch(ComputerProgramToolCall toolCall) { return wait(tool_->handle(std::move(toolCall))); }

  std::vector<std::string> textsOf(const ComputerToolOutcome& outcome) {
    std::vector<std::string> texts;
    if (!outcome) return {"no response"};
    for (const auto& item : outcome->contentItems) texts.push_back(item.value());
    return texts;
  }

  std::vector<std::string> program(const std::string& code, const std::string& threadName = "thr_1") {
    return textsOf(dispatch(call(JsonObject{{"code", code}}, threadName)));
  }

  static std::string refusal(std::string_view code) {
    return R"({"decisionRequired":true,"error":")" + std::string(code) + "\"}";
  }

  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_ = boost::asio::make_work_guard(io_);
  foundation::SystemClock clock_;
  ComputerProgramWorkerPackage package_;
  std::shared_ptr<RecordingRouter> router_;
  std::shared_ptr<ComputerProgramTool> tool_;
  AgentRuntimeGeneration generation_{foundation::Uuid::random()};
};

TEST_F(ComputerProgramToolTest, OffersOneFunctionInTheDesktopNamespace) {
  const auto& tool = ComputerProgramTool::toolSpecification();
  EXPECT_EQ(*tool.findString("name"), "corvane_talvo_desktop");
  const auto& function = tool.find("tools")->ifArray()->at(0);
  EXPECT_EQ(*function.findString("name"), "js");
  EXPECT_TRUE(function.findString("description")->starts_with("Native desktop runtime: run computer.*"));
  EXPECT_EQ(*function.find("inputSchema")->find("additionalProperties"), Json(false));
}

TEST_F(ComputerProgramToolTest, LeavesOtherToolsToTheOtherDispatchers) {
  for (auto other : {call(JsonObject{{"code", ""}}, "thr_1", std::string("web")), call(JsonObject{{"code", ""}}, "thr_1", std::nullopt),
                     call(JsonObject{{"code", ""}}, "thr_1", std::string(kComputerProgramNamespace), "python")}) {
    EXPECT_EQ(dispatch(std::move(other)), std::unexpected(ComputerToolDispatchFailure::unavailable));
  }
}

TEST_F(ComputerProgramToolTest, RefusesBadArgumentsWithoutTouchingAWorker) {
  const struct {
    const char* name;
    Json arguments;
    const char* failure;
  } cases[] = {
      {"not an object", Json("emit(1)"), "invalidProgramArguments"},
      {"empty", JsonObject{}, "invalidProgramArguments"},
      {"code a number", JsonObject{{"code", 5}}, "invalidProgramArguments"},
      {"code null", JsonObject{{"code", nullptr}}, "invalidProgramArguments"},
      {"another member", JsonObject{{"code", ""}, {"language", "js"}}, "invalidProgramArguments"},
      {"code one byte too long", JsonObject{{"code", std::string(65'537, ' ')}}, "invalidProgramArguments"},
      {"timeout too short", JsonObject{{"code", ""}, {"timeoutMs", 999}}, "invalidProgramTimeout"},
      {"timeout too long", JsonObject{{"code", ""}, {"timeoutMs", 60'001}}, "invalidProgramTimeout"},
      {"timeout a double", JsonObject{{"code", ""}, {"timeoutMs", 1000.5}}, "invalidProgramTimeout"},
      {"timeout null", JsonObject{{"code", ""}, {"timeoutMs", nullptr}}, "invalidProgramTimeout"},
      {"reset a text", JsonObject{{"code", ""}, {"reset", "true"}}, "invalidProgramReset"},
      {"reset null", JsonObject{{"code", ""}, {"reset", nullptr}}, "invalidProgramReset"},
  };
  for (const auto& bad : cases) {
    SCOPED_TRACE(bad.name);
    const auto answer = dispatch(call(bad.arguments));
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->success);
    EXPECT_EQ(textsOf(answer), std::vector<std::string>{refusal(bad.failure)});
  }
  EXPECT_TRUE(router_->contexts.empty());
}

TEST_F(ComputerProgramToolTest, RunsProgramsWhoseVariablesPersistAndEndsEachAnswerWithTheUsage) {
  const auto accepted = dispatch(call(JsonObject{{"code", std::string(65'536, ' ')}, {"title", nullptr}, {"timeoutMs", 1000}}));
  EXPECT_TRUE(accepted->success);
  EXPECT_EQ(textsOf(accepted), (std::vector<std::string>{std::string(Texts::kNewSessionNotice), Texts::receipt(true, 0, 0),
                                                          std::string(kNoUsage)}));
  (void)program("var seen = 'kept'");
  EXPECT_EQ(program("emit(seen)"), (std::vector<std::string>{"kept", Texts::receipt(true, 0, 0), std::string(kNoUsage)}));
}

TEST_F(ComputerProgramToolTest, RoutesNativeCallsWithTheExecutionContextAndCountsDescribeUsage) {
  const auto texts = program(
      "const seen = await computer.describe([new Uint8Array([1, 2])], 'what is it?').catch(e => emit(String(e))); "
      "await computer.listWindows().catch(() => emit('listing refused'));");
  ASSERT_EQ(router_->contexts.size(), 2u);
  EXPECT_EQ(router_->contexts[0].programID, router_->contexts[1].programID);
  EXPECT_EQ(router_->contexts[0].scope.runtimeTurn()->threadID.rawValue(), "thr_1");
  EXPECT_EQ(texts.back(), R"({"computerVisionUsage":[{"model":"vision-1","usage":{"tokens":12}}]})");
  EXPECT_NE(std::find(texts.begin(), texts.end(), refusal("unavailable")), texts.end());
  (void)program("await computer.listWindows().catch(() => {})");
  EXPECT_NE(router_->contexts[2].programID, router_->contexts[0].programID);
}

TEST_F(ComputerProgramToolTest, EveryProgramsEndIsHeardAndWhatItMetIsReportedBeforeTheUsage) {
  using Case = ComputerScrollWindowRoutingFailure::Case;
  const auto competing = ComputerScrollWindowRoutingFailure::of(Case::focusStealPreventionCompetingInputObserved);
  const auto invalid = ComputerScrollWindowRoutingFailure::of(Case::syntheticFocusLeaseInvalid);
  const auto report = [](const std::string& status, const std::string& execution, bool decision, const std::string& codes,
                         const std::string& evidence) {
    return R"({"actionReplayAuthorized":false,"decisionRequired":)" + std::string(decision ? "true" : "false") +
           R"(,"description":"Program execution and input-scope cleanup are separate outcomes. A cleanup failure does not )"
           R"(undo delivered input or prove the target action failed. Inspect the intended target result before choosing any )"
           R"(further action; do not replay this program merely because cleanup failed. Competing user input alone does not )"
           R"(prove automation stole focus.","inputScopeCleanupStatus":")" + status + R"(","programExecutionStatus":")" +
           execution + R"(","stage":"inputScopeCleanup","status":")" + status + R"(","warningEvidence":)" + evidence +
           R"(,"warnings":)" + codes + "}";
  };
  struct Scenario {
    std::string name;
    std::string code;
    std::vector<ComputerScrollWindowRoutingFailure> warnings;
    std::optional<std::string> report;
  };
  const std::vector<Scenario> scenarios = {
      {"nothing met", "emit('ran')", {}, std::nullopt},
      {"the person's input alone", "emit('ran')", {competing},
       report("completed", "completed", false, R"(["focusStealPreventionCompetingInputObserved"])",
              R"([{"error":"focusStealPreventionCompetingInputObserved"}])")},
      {"a lease gone, after a failed program", "throw new Error('stopped')", {competing, invalid},
       report("failed", "failed", true, R"(["focusStealPreventionCompetingInputObserved","syntheticFocusLeaseInvalid"])",
              R"([{"error":"focusStealPreventionCompetingInputObserved"},{"error":"syntheticFocusLeaseInvalid"}])")},
  };
  for (const auto& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    router_->endedPrograms.clear();
    router_->contexts.clear();
    router_->warningsAtProgramEnd = scenario.warnings;
    const auto texts = program("await computer.listWindows().catch(() => {}); " + scenario.code);
    ASSERT_EQ(router_->endedPrograms.size(), 1u);
    ASSERT_EQ(router_->contexts.size(), 1u);
    EXPECT_EQ(router_->endedPrograms[0], router_->contexts[0].programID);
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts.back(), kNoUsage);
    if (scenario.report) {
      EXPECT_EQ(texts[texts.size() - 2], *scenario.report);
    } else {
      EXPECT_EQ(std::ranges::count_if(texts, [](const std::string& text) { return text.find("inputScopeCleanup") != std::string::npos; }), 0);
    }
  }
}

TEST_F(ComputerProgramToolTest, AResetDiscardsTheSessionsVariables) {
  (void)program("var before = 1");
  const auto texts = textsOf(dispatch(call(JsonObject{{"code", "emit(typeof before)"}, {"reset", true}})));
  EXPECT_EQ(texts, (std::vector<std::string>{std::string(Texts::kResetNotice), "undefined", Texts::receipt(true, 0, 0),
                                             std::string(kNoUsage)}));
  const auto unchanged = textsOf(dispatch(call(JsonObject{{"code", "emit('same')"}, {"reset", false}})));
  EXPECT_EQ(unchanged.front(), "same");
}

TEST_F(ComputerProgramToolTest, ASecondCallOfABusyConversationIsRefused) {
  auto first = foundation::testing::futureOfAwaitable(
      io_.get_executor(), tool_->handle(call(JsonObject{{"code", "await new Promise(r => setTimeout(r, 500)); emit('first')"}})));
  // Until the worker has started and the program runs.
  for (auto until = std::chrono::steady_clock::now() + 200ms; std::chrono::steady_clock::now() < until;) io_.run_one_for(10ms);
  EXPECT_EQ(program("emit('second')"), std::vector<std::string>{refusal("sessionBusy")});
  const auto finished = foundation::testing::waitOnIoContext(io_, std::move(first), 30s, "the first call");
  EXPECT_EQ(textsOf(finished).at(1), "first");
}

TEST_F(ComputerProgramToolTest, KeepsAtMostEightSessionsUntilAConversationEnds) {
  for (int i = 1; i <= 8; ++i) ASSERT_EQ(program("emit('hi')", "thr_" + std::to_string(i)).at(1), "hi");
  EXPECT_EQ(program("emit('hi')", "thr_9"), std::vector<std::string>{refusal("computerSessionLimitExceeded")});
  wait(tool_->releaseThread(generation_, thread("thr_3")));
  EXPECT_EQ(program("emit('hi')", "thr_9").at(1), "hi");
  // The ended conversation starts over.
  wait(tool_->releaseThread(generation_, thread("thr_9")));
  EXPECT_EQ(program("emit('again')", "thr_3").front(), Texts::kNewSessionNotice);
}

TEST_F(ComputerProgramToolTest, AConversationEndedDuringACallIsReleasedWhenTheCallEnds) {
  (void)program("var before = 1");
  auto running = foundation::testing::futureOfAwaitable(
      io_.get_executor(), tool_->handle(call(JsonObject{{"code", "await new Promise(r => setTimeout(r, 300)); emit(typeof before)"}})));
  for (auto until = std::chrono::steady_clock::now() + 100ms; std::chrono::steady_clock::now() < until;) io_.run_one_for(10ms);
  wait(tool_->releaseThread(generation_, thread("thr_1")));
  // What the program keeps going stops at once; its aliases and the rest go when it ends.
  EXPECT_EQ(router_->threadReleases, std::vector<std::string>{"stop thr_1"});
  const auto finished = foundation::testing::waitOnIoContext(io_, std::move(running), 30s, "the running call");
  EXPECT_EQ(textsOf(finished).at(0), "number");
  EXPECT_EQ(router_->threadReleases, (std::vector<std::string>{"stop thr_1", "release thr_1"}));
  EXPECT_EQ(program("emit(typeof before)").at(0), Texts::kNewSessionNotice);
}

TEST_F(ComputerProgramToolTest, TheNativeSideForgetsAThreadWhoseProgramStateIsDiscarded) {
  wait(tool_->releaseThread(generation_, thread("thr_2")));
  EXPECT_EQ(router_->threadReleases, (std::vector<std::string>{"stop thr_2", "release thr_2"}));
  router_->threadReleases.clear();
  // A worker that lives on keeps the thread's state.
  EXPECT_EQ(program("emit('hi')").at(1), "hi");
  EXPECT_TRUE(router_->threadReleases.empty());
  // A reset discards it before the program runs, and a worker ended by its time-out takes it along.
  (void)dispatch(call(JsonObject{{"code", "emit('again')"}, {"reset", true}}));
  EXPECT_EQ(router_->threadReleases, std::vector<std::string>{"release thr_1"});
  router_->threadReleases.clear();
  (void)dispatch(call(JsonObject{{"code", "while (true) {}"}, {"timeoutMs", 1000}}));
  EXPECT_EQ(router_->threadReleases, std::vector<std::string>{"release thr_1"});
}

TEST_F(ComputerProgramToolTest, TheNativeSideHearsOfEveryEndedTurnAndOfTheRuntimesStop) {
  const auto turn = AgentTurnID::initValidatingAppServerValue("turn_7").value();
  wait(tool_->releaseTurn(generation_, thread("thr_1"), turn));
  EXPECT_EQ(router_->releasedTurns, std::vector{ComputerToolCallScope::runtime(generation_, thread("thr_1"), turn)});
  wait(tool_->releaseAll());
  EXPECT_EQ(router_->runtimeStops, 1);
}

}  // namespace
}  // namespace wayfern
