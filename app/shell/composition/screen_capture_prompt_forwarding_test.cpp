// Computer use's capture prompts on the application's coordinator, which the conversation pages observe:
// the answer given there reaches the waiting turn; a turn's end, the runtime's stop or a turn that stops
// waiting takes its prompt off the pages.
#include "app/shell/composition/screen_capture_prompt_forwarding.hpp"

#include <optional>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

namespace wayfern {
namespace {

using Outcome = ScreenCapturePermissionPromptOutcome;

class ScreenCapturePromptForwardingTest : public ::testing::Test {
 protected:
  static ScreenCapturePermissionPromptScope scope(std::string thread, std::string turn) {
    return {AgentRuntimeGeneration{foundation::Uuid::random()}, ThreadID::initValidatingAppServerValue(thread).value(),
            AgentTurnID::initValidatingAppServerValue(turn).value()};
  }
  // The turn waits for its answer; the result lands here once it has one.
  std::shared_ptr<std::optional<Outcome>> await(ScreenCapturePermissionPromptScope raised,
                                                boost::asio::cancellation_slot slot = {}) {
    auto result = std::make_shared<std::optional<Outcome>>();
    boost::asio::co_spawn(io_, forwarding_->awaitPromptOutcome(std::move(raised)),
                          boost::asio::bind_cancellation_slot(slot, [result](std::exception_ptr failure, Outcome outcome) {
                            if (!failure) *result = outcome;
                          }));
    settle();
    return result;
  }
  void run(boost::asio::awaitable<void> step) {
    boost::asio::co_spawn(io_, std::move(step), [](std::exception_ptr failure) { ASSERT_FALSE(failure); });
    settle();
  }
  // Runs what is ready until only waits are left (a parked wait keeps the context's work count up).
  void settle() {
    io_.restart();
    while (io_.poll() > 0) {
    }
  }
  std::vector<ScreenCapturePermissionPrompt> pending(const std::string& thread) {
    auto stream = coordinator_->addObserver(ThreadID::initValidatingAppServerValue(thread).value());
    std::optional<std::vector<ScreenCapturePermissionPrompt>> listed;
    boost::asio::co_spawn(io_, stream->next(), [&listed](std::exception_ptr, std::optional<std::vector<ScreenCapturePermissionPrompt>> value) {
      if (value) listed = std::move(*value);
    });
    settle();
    return listed.value_or(std::vector<ScreenCapturePermissionPrompt>{});
  }

  boost::asio::io_context io_;
  std::shared_ptr<ScreenCapturePermissionPromptCoordinator> coordinator_ =
      std::make_shared<ScreenCapturePermissionPromptCoordinator>();
  std::shared_ptr<ScreenCapturePromptForwarding> forwarding_ =
      std::make_shared<ScreenCapturePromptForwarding>(io_.get_executor(), coordinator_);
};

TEST_F(ScreenCapturePromptForwardingTest, ThePagesAnswerReachesTheWaitingTurn) {
  const std::pair<bool, Outcome> cases[] = {{true, Outcome::declined}, {false, Outcome::authorizationRequestUnavailable}};
  for (const auto& [decline, expected] : cases) {
    const auto outcome = await(scope("thread-1", "turn-a"));
    const auto listed = pending("thread-1");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].turnID.rawValue(), "turn-a");
    EXPECT_TRUE(pending("thread-other").empty()) << "another thread's page lists nothing";
    EXPECT_FALSE(outcome->has_value()) << "the turn waits for the person";

    ASSERT_TRUE(coordinator_->resolvePrompt(listed[0].id, decline).has_value());
    settle();
    EXPECT_EQ(*outcome, expected);
    EXPECT_TRUE(pending("thread-1").empty());
  }
}

TEST_F(ScreenCapturePromptForwardingTest, ATurnsEndAndTheRuntimesStopWithdrawTheirPromptsAsCancelled) {
  const auto first = scope("thread-1", "turn-a");
  const auto ended = await(first);
  const auto other = await(scope("thread-1", "turn-b"));
  const auto elsewhere = await(scope("thread-2", "turn-c"));
  run(forwarding_->withdrawPrompt(first));
  EXPECT_EQ(*ended, Outcome::cancelled);
  EXPECT_FALSE(other->has_value());
  ASSERT_EQ(pending("thread-1").size(), 1u);
  EXPECT_EQ(pending("thread-1")[0].turnID.rawValue(), "turn-b");

  run(forwarding_->cancelAllPrompts());
  EXPECT_EQ(*other, Outcome::cancelled);
  EXPECT_EQ(*elsewhere, Outcome::cancelled);
  EXPECT_TRUE(pending("thread-1").empty());
  EXPECT_TRUE(pending("thread-2").empty());
}

TEST_F(ScreenCapturePromptForwardingTest, ATurnThatStopsWaitingTakesItsPromptOffThePage) {
  boost::asio::cancellation_signal stop;
  const auto outcome = await(scope("thread-1", "turn-a"), stop.slot());
  ASSERT_EQ(pending("thread-1").size(), 1u);
  const auto id = pending("thread-1")[0].id;
  stop.emit(boost::asio::cancellation_type::terminal);
  settle();
  EXPECT_FALSE(outcome->has_value());
  EXPECT_TRUE(pending("thread-1").empty());
  EXPECT_FALSE(coordinator_->resolvePrompt(id, true).has_value()) << "nothing is left to answer";
}

}  // namespace
}  // namespace wayfern
