#include "foundation/concurrency/parked_queue.hpp"

#include "foundation/concurrency/test_support.hpp"
#include "foundation/concurrency/spawned_task.hpp"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace foundation {
namespace {

using test_support::isReady;
using test_support::PollGuard;

// Counts, as it is destroyed, a coroutine frame that ends or is dropped.
struct FrameEnd {
  int* ended;
  ~FrameEnd() { ++*ended; }
};

// Waits in `queue` under `tag` and writes the tag into `resumed` once it goes on.
boost::asio::awaitable<void> waitInLine(ParkedQueue<char>& queue, char tag, std::string& resumed, int& framesEnded) {
  const FrameEnd frameEnd{&framesEnded};
  auto parking = queue.park(tag, [] {});
  co_await std::move(parking);
  resumed.push_back(tag);
}

// Resumes itself as soon as it is parked, and notes whether it had already gone on when that returned.
boost::asio::awaitable<void> resumeSelfOnceParked(ParkedQueue<char>& queue, bool& resumed, bool& wentOnInline) {
  auto parking = queue.park('s', [&] {
    queue.resumeFront();
    wentOnInline = resumed;
  });
  co_await std::move(parking);
  resumed = true;
}

// A polled io_context and a queue whose callers are named by their tags.
class ParkedQueueTest : public ::testing::Test {
 protected:
  void spawnWaiter(char tag) {
    foundation::spawnTask(io_, waitInLine(queue_, tag, resumed_, framesEnded_), "wait in line");
    io_.poll();
  }

  boost::asio::io_context io_;
  PollGuard guard_ = boost::asio::make_work_guard(io_);
  ParkedQueue<char> queue_;
  std::string resumed_;
  int framesEnded_ = 0;
};

TEST_F(ParkedQueueTest, ResumesTheLongestWaitingFirstAndShowsItsTag) {
  for (const char tag : {'a', 'b', 'c'}) spawnWaiter(tag);
  ASSERT_EQ(queue_.size(), 3U);
  EXPECT_EQ(queue_.front(), 'a');
  queue_.resumeFront();
  io_.poll();
  EXPECT_EQ(resumed_, "a");
  EXPECT_EQ(queue_.front(), 'b');
  queue_.resumeFront();
  queue_.resumeFront();
  io_.poll();
  EXPECT_EQ(resumed_, "abc");
  EXPECT_TRUE(queue_.empty());
}

TEST_F(ParkedQueueTest, ResumesThroughTheExecutorNeverInline) {
  spawnWaiter('o');
  queue_.resumeFront();
  EXPECT_EQ(resumed_, "");
  io_.poll();
  EXPECT_EQ(resumed_, "o");

  bool resumedItself = false;
  bool wentOnInline = true;
  foundation::spawnTask(io_, resumeSelfOnceParked(queue_, resumedItself, wentOnInline), "resume self once parked");
  io_.poll();
  EXPECT_FALSE(wentOnInline);
  EXPECT_TRUE(resumedItself);
}

TEST_F(ParkedQueueTest, ACancelledCallerKeepsItsPlaceAndIsResumedInItsTurn) {
  boost::asio::cancellation_signal signal;
  auto waited = boost::asio::co_spawn(io_, waitInLine(queue_, 'c', resumed_, framesEnded_),
                                      boost::asio::bind_cancellation_slot(signal.slot(), boost::asio::use_future));
  io_.poll();
  signal.emit(boost::asio::cancellation_type::all);
  io_.poll();
  EXPECT_FALSE(isReady(waited));
  EXPECT_EQ(queue_.size(), 1U);
  queue_.resumeFront();
  io_.poll();
  ASSERT_TRUE(isReady(waited));
  EXPECT_NO_THROW(waited.get());
  EXPECT_EQ(resumed_, "c");
}

// A document's teardown destroys the owner while callers wait, and may cancel them afterwards.
TEST(ParkedQueue, DestroyingItDropsItsCallersWithoutResumingThem) {
  boost::asio::io_context io;
  auto queue = std::make_unique<ParkedQueue<char>>();
  boost::asio::cancellation_signal signal;
  std::string resumed;
  int framesEnded = 0;
  foundation::spawnTask(io, waitInLine(*queue, 'k', resumed, framesEnded), "wait in line", signal.slot());
  foundation::spawnTask(io, waitInLine(*queue, 'd', resumed, framesEnded), "wait in line");
  io.poll();
  ASSERT_EQ(queue->size(), 2U);

  queue.reset();
  signal.emit(boost::asio::cancellation_type::all);
  io.poll();

  EXPECT_EQ(resumed, "");
  EXPECT_EQ(framesEnded, 2);
  // The dropped callers no longer count as work, so the context runs out of it.
  EXPECT_TRUE(io.stopped());
}

TEST(ParkedQueueDeathTest, LookingIntoAnEmptyQueueIsAContractViolation) {
  EXPECT_DEATH(static_cast<void>(ParkedQueue<char>().front()), "front of an empty parked queue");
  EXPECT_DEATH(ParkedQueue<char>().resumeFront(), "resuming the front of an empty parked queue");
}

}  // namespace
}  // namespace foundation
