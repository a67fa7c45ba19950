// The desktop program tool as the runtime bus reaches it: the runtime's call in, the real worker behind
// the tool, the runtime's outcome out.
#include "app/agent_tools/computer_use/computer_program_dynamic_tool_dispatcher.hpp"

#include <gtest/gtest.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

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

}  // namespace
}  // namespace wayfern
