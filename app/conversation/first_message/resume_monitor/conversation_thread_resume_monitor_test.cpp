#include "app/conversation/first_message/resume_monitor/conversation_thread_resume_monitor.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "app/shared_values/testing/model_test_values.hpp"
#include "foundation/testing/io_context_wait.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using Outcome = ConversationThreadResumeOutcome;

const Outcome kResumed = Outcome::succeeded(testing::thread("t1"));
const Outcome kRefused = Outcome::failed(ConversationWebItemFailure(ConversationWebItemFailure::Case::threadRequired));
const Outcome kObservationEnded =
    Outcome::failed(ConversationWebItemFailure(ConversationWebItemFailure::Case::threadResumeObservationEnded));

class ThreadResumeMonitorTest : public ::testing::Test {
 protected:
  template <typename T>
  T run(boost::asio::awaitable<T> operation) {
    return foundation::testing::waitOnIoContext(io_, boost::asio::co_spawn(io_, std::move(operation), boost::asio::use_future),
                                                20s, "the resume monitor");
  }

  // Everything the stream gives until it ends.
  std::vector<Outcome> drain(const std::shared_ptr<ConversationThreadResumeMonitor::OutcomeStream>& stream) {
    std::vector<Outcome> seen;
    while (auto next = run(stream->next())) seen.push_back(*next);
    return seen;
  }

  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> keepRunning_{io_.get_executor()};
  ConversationThreadResumeMonitor monitor_{io_.get_executor()};
};

TEST_F(ThreadResumeMonitorTest, AnAnswerBeforeAnyListenerIsReplayedAndAFinalOneEndsTheStream) {
  run(monitor_.finish(kRefused));
  run(monitor_.finish(kResumed));
  EXPECT_EQ(drain(run(monitor_.waitForOutcome())), std::vector{kResumed}) << "only the last answer is replayed";
}

TEST_F(ThreadResumeMonitorTest, AFinalAnswerIsNeverReplaced) {
  run(monitor_.finish(kObservationEnded));
  run(monitor_.finish(kResumed));
  EXPECT_EQ(drain(run(monitor_.waitForOutcome())), std::vector{kObservationEnded});
}

TEST_F(ThreadResumeMonitorTest, AListenerSeesAFailureThenTheSuccessThatFollows) {
  auto stream = run(monitor_.waitForOutcome());
  run(monitor_.finish(kRefused));
  EXPECT_EQ(run(stream->next()), kRefused);
  run(monitor_.finish(kResumed));
  EXPECT_EQ(drain(stream), std::vector{kResumed});
}

TEST_F(ThreadResumeMonitorTest, ASecondListenerEndsTheFirstAndGetsTheRecordedAnswer) {
  run(monitor_.finish(kRefused));
  auto first = run(monitor_.waitForOutcome());
  EXPECT_EQ(run(first->next()), kRefused);
  auto second = run(monitor_.waitForOutcome());
  EXPECT_EQ(run(first->next()), std::nullopt);
  EXPECT_EQ(run(second->next()), kRefused);
  run(monitor_.finish(kResumed));
  EXPECT_EQ(drain(second), std::vector{kResumed});
}

}  // namespace
}  // namespace wayfern
