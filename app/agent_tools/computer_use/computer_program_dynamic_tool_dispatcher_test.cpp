// The desktop program tool as the runtime bus reaches it: the runtime's call in, the real worker behind
// the tool, the runtime's outcome out.
#include "app/agent_tools/computer_use/computer_program_dynamic_tool_dispatcher.hpp"

#include <gtest/gtest.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <functional>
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

class ComputerProgramDynamicToolDispatcherTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { platform::ignoreBrokenPipeSignal(); }

  ComputerProgramDynamicToolDispatcherTest()
      : natives_(std::make_shared<UnavailableComputerProgramNativeRouter>()),
        dispatcher_(std::make_shared<ComputerProgramTool>(
            io_.get_executor(),
            MacOSComputerProgramProcessConfiguration{package_.launch(), &clock_, natives_, std::chrono::seconds(2)},
            natives_)) {}
  ~ComputerProgramDynamicToolDispatcherTest() override { wait(dispatcher_.releaseAll()); }

  AgentRuntimeDynamicToolCall call(foundation::Json arguments, std::string tool = std::string(kComputerProgramTool)) {
    return {{VadedRequestID::integer(1), generation_, ThreadID::initValidatingAppServerValue("thr_1").value(),
             AgentTurnID::initValidatingAppServerValue("turn_1").value(), "call"},
            std::string(kComputerProgramNamespace),
            std::move(tool),
            std::move(arguments),
            std::nullopt};
  }

  // The texts of the answer to one program, or "no response".
  std::vector<std::string> program(const std::string& code) {
    const auto outcome = wait(dispatcher_.handle(call(foundation::JsonObject{{"code", code}})));
    if (!outcome) return {"no response"};
    std::vector<std::string> texts;
    for (const auto& item : outcome->contentItems) texts.push_back(item.value());
    return texts;
  }

  template <typename T>
  T wait(boost::asio::awaitable<T> operation) {
    return foundation::testing::waitOnIoContext(
        io_, foundation::testing::futureOfAwaitable(io_.get_executor(), std::move(operation)), std::chrono::seconds(60),
        "the program tool");
  }

  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_ = boost::asio::make_work_guard(io_);
  foundation::SystemClock clock_;
  testing::ComputerProgramWorkerPackage package_;
  std::shared_ptr<ComputerProgramNativeRouting> natives_;
  ComputerProgramDynamicToolDispatcher dispatcher_;
  AgentRuntimeGeneration generation_{foundation::Uuid::random()};
};

TEST_F(ComputerProgramDynamicToolDispatcherTest, AnswersAProgramAsTheRuntimesResponse) {
  const auto outcome = wait(dispatcher_.handle(call(foundation::JsonObject{{"code", "emit('hello')"}})));
  ASSERT_TRUE(outcome.has_value());
  const auto expected = AgentRuntimeDynamicToolResponse{
      {AgentRuntimeDynamicToolOutputContentItem::inputText(std::string(ComputerProgramAnswerTexts::kNewSessionNotice)),
       AgentRuntimeDynamicToolOutputContentItem::inputText("hello"),
       AgentRuntimeDynamicToolOutputContentItem::inputText(ComputerProgramAnswerTexts::receipt(true, 0, 0)),
       AgentRuntimeDynamicToolOutputContentItem::inputText(R"({"computerVisionUsage":[]})")},
      true};
  EXPECT_EQ(*outcome, expected);
}

TEST_F(ComputerProgramDynamicToolDispatcherTest, AnswersRefusedArgumentsAsAFailedResponse) {
  const auto outcome = wait(dispatcher_.handle(call(foundation::JsonObject{{"code", 5}})));
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(foundation::writeJson(outcome->jsonValue()).value(),
            R"({"contentItems":[{"text":"{\"decisionRequired\":true,\"error\":\"invalidProgramArguments\"}","type":"inputText"}],"success":false})");
}

TEST_F(ComputerProgramDynamicToolDispatcherTest, LeavesOtherToolsUnavailable) {
  EXPECT_EQ(wait(dispatcher_.handle(call(foundation::JsonObject{{"code", ""}}, "python"))),
            AgentRuntimeDynamicToolOutcome(std::unexpected(AgentRuntimeDynamicToolDispatchFailure::unavailable)));
}

TEST_F(ComputerProgramDynamicToolDispatcherTest, TheRuntimesReleasesEndTheConversationsWorker) {
  const struct {
    const char* name;
    std::function<boost::asio::awaitable<void>(ComputerProgramDynamicToolDispatcher&)> release;
  } cases[] = {
      {"the conversation's release",
       [this](ComputerProgramDynamicToolDispatcher& dispatcher) {
         return dispatcher.releaseThread(generation_, ThreadID::initValidatingAppServerValue("thr_1").value());
       }},
      {"the runtime's end", [](ComputerProgramDynamicToolDispatcher& dispatcher) { return dispatcher.releaseAll(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    (void)program("var kept = 1");
    EXPECT_EQ(program("emit(typeof kept)").at(0), "number");
    wait(c.release(dispatcher_));
    const auto afterwards = program("emit(typeof kept)");
    ASSERT_EQ(afterwards.size(), 4u);
    EXPECT_EQ(afterwards[0], ComputerProgramAnswerTexts::kNewSessionNotice);
    EXPECT_EQ(afterwards[1], "undefined");
  }
}

}  // namespace
}  // namespace wayfern
