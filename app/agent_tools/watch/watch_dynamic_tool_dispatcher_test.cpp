#include "app/agent_tools/watch/watch_dynamic_tool_dispatcher.hpp"

#include <gtest/gtest.h>

#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <stdexcept>
#include <string>
#include <vector>

#include "app/agent_tools/watch/macos_watch_wait_executor.hpp"
#include "app/shared_values/testing/model_test_values.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/future_of_awaitable.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

AgentRuntimeDynamicToolCall watchCall(std::string_view arguments, std::optional<std::string> toolNamespace = "corvane_talvo_watch",
                                      std::string tool = "wait") {
  return AgentRuntimeDynamicToolCall{.identity = {VadedRequestID::integer(1), testing::kGeneration, testing::thread("thr_1"),
                                                  testing::turn("turn_1"), "call_1"},
                                     .toolNamespace = std::move(toolNamespace),
                                     .tool = std::move(tool),
                                     .arguments = foundation::readJson(arguments).value(),
                                     .visionServiceSelection = std::nullopt};
}

AgentRuntimeDynamicToolResponse textAnswer(std::string text, bool success) {
  return {.contentItems = {AgentRuntimeDynamicToolOutputContentItem::inputText(std::move(text))}, .success = success};
}

class WatchDynamicToolDispatcherTest : public ::testing::Test {
 protected:
  std::future<AgentRuntimeDynamicToolOutcome> start(AgentRuntimeDynamicToolCall call) {
    auto future = foundation::testing::futureOfAwaitable(io_.get_executor(), dispatcher_.handle(std::move(call)),
                                                         cancellation_.slot());
    io_.poll();
    return future;
  }

  AgentRuntimeDynamicToolOutcome answerOf(std::string_view arguments) {
    auto future = start(watchCall(arguments));
    clock_.advance(24h, [&] { io_.poll(); });
    EXPECT_EQ(future.wait_for(0s), std::future_status::ready);
    return future.get();
  }

  boost::asio::io_context io_;
  // Several calls run one after another on the one context.
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_ = boost::asio::make_work_guard(io_);
  foundation::VirtualClock clock_;
  boost::asio::cancellation_signal cancellation_;
  WatchDynamicToolDispatcher dispatcher_{
      std::make_shared<MacOSWatchWaitExecutor>(MacOSWatchWaitExecutor::continuousSleep(clock_))};
};

TEST_F(WatchDynamicToolDispatcherTest, OtherToolsAreDeclined) {
  for (auto call : {watchCall("{}", std::nullopt), watchCall("{}", "corvane_talvo_web"),
                    watchCall("{}", "corvane_talvo_watch", "sleep")}) {
    EXPECT_EQ(start(std::move(call)).get(), std::unexpected(AgentRuntimeDynamicToolDispatchFailure::unavailable));
  }
}

TEST_F(WatchDynamicToolDispatcherTest, ArgumentsAreCheckedBeforeAnyWait) {
  const std::vector<std::pair<std::string_view, std::string>> cases = {
      {R"([])", R"({"error":"expectedObject"})"},
      {R"({"instruction": "x", "sleepSeconds": 5, "zeta": 1, "alpha": 2})", R"({"error":"unknownFields","fields":["alpha","zeta"]})"},
      {R"({})", R"({"error":"invalidInstructionType"})"},
      {R"({"instruction": " \n\t ", "sleepSeconds": 5})", R"({"error":"invalidInstruction"})"},
      {R"({"instruction": "x", "sleepSeconds": 1.5})", R"({"error":"invalidSleepSecondsType"})"},
      {R"({"instruction": "x", "sleepSeconds": "10"})", R"({"error":"invalidSleepSecondsType"})"},
      {R"({"instruction": "x", "sleepSeconds": 0})", R"({"error":"invalidSleepSeconds"})"},
      {R"({"instruction": "x", "sleepSeconds": 86401})", R"({"error":"invalidSleepSeconds"})"},
  };
  for (const auto& [arguments, answer] : cases) {
    auto future = start(watchCall(arguments));
    ASSERT_EQ(future.wait_for(0s), std::future_status::ready) << arguments << ": waited before answering";
    EXPECT_EQ(future.get(), textAnswer(answer, false)) << arguments;
  }
}

TEST_F(WatchDynamicToolDispatcherTest, WaitsTheWholeIntervalAndHandsTheInstructionBackVerbatim) {
  auto future = start(watchCall(R"({"instruction": "  check the build, then tell me  ", "sleepSeconds": 86400})"));
  clock_.advance(86399s, [&] { io_.poll(); });
  EXPECT_EQ(future.wait_for(0s), std::future_status::timeout) << "answered before the interval ended";
  clock_.advance(1s, [&] { io_.poll(); });
  ASSERT_EQ(future.wait_for(0s), std::future_status::ready);
  EXPECT_EQ(future.get(), textAnswer("  check the build, then tell me  ", true));
}

TEST_F(WatchDynamicToolDispatcherTest, AnInterruptedTurnEndsTheWaitAtOnce) {
  auto future = start(watchCall(R"({"instruction": "go", "sleepSeconds": 3600})"));
  cancellation_.emit(boost::asio::cancellation_type::all);
  io_.poll();
  ASSERT_EQ(future.wait_for(0s), std::future_status::ready);
  EXPECT_EQ(future.get(), textAnswer(R"({"error":"cancelled"})", false));
}

TEST(WatchWaitExecutor, ASleepThatFailsIsReportedAsSuch) {
  boost::asio::io_context io;
  MacOSWatchWaitExecutor executor([](std::chrono::seconds) -> boost::asio::awaitable<void> {
    throw std::runtime_error("no timer");
    co_return;
  });
  WatchDynamicToolDispatcher dispatcher(std::make_shared<MacOSWatchWaitExecutor>(std::move(executor)));
  auto future = foundation::testing::futureOfAwaitable(
      io.get_executor(), dispatcher.handle(watchCall(R"({"instruction": "go", "sleepSeconds": 1})")));
  io.run();
  EXPECT_EQ(future.get(), textAnswer(R"({"error":"sleepFailed"})", false));
}

}  // namespace
}  // namespace wayfern
