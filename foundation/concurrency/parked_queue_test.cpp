#include "foundation/concurrency/parked_queue.hpp"

#include "foundation/concurrency/test_support.hpp"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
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

TEST(ParkedQueue, ResumesTheLongestWaitingFirstAndShowsItsTag) {
  boost::asio::io_context io;
  PollGuard guard = boost::asio::make_work_guard(io);
  ParkedQueue<char> queue;
  std::string resumed;
  int framesEnded = 0;
  for (const char tag : {'a', 'b', 'c'}) {
    boost::asio::co_spawn(io, waitInLine(queue, tag, resumed, framesEnded), boost::asio::detached);
    io.poll();
  }
  ASSERT_EQ(queue.size(), 3U);
  EXPECT_EQ(queue.front(), 'a');
  queue.resumeFront();
  io.poll();
  EXPECT_EQ(resumed, "a");
  EXPECT_EQ(queue.front(), 'b');
  queue.resumeFront();
  queue.resumeFront();
  io.poll();
  EXPECT_EQ(resumed, "abc");
  EXPECT_TRUE(queue.empty());
}

TEST(ParkedQueue, ResumesThroughTheExecutorNeverInline) {
  boost::asio::io_context io;
  PollGuard guard = boost::asio::make_work_guard(io);
  ParkedQueue<char> queue;

  std::string resumedByOwner;
  int framesEnded = 0;
  boost::asio::co_spawn(io, waitInLine(queue, 'o', resumedByOwner, framesEnded), boost::asio::detached);
  io.poll();
  queue.resumeFront();
  EXPECT_EQ(resumedByOwner, "");
  io.poll();
  EXPECT_EQ(resumedByOwner, "o");

  bool resumedItself = false;
  bool wentOnInline = true;
  boost::asio::co_spawn(io, resumeSelfOnceParked(queue, resumedItself, wentOnInline), boost::asio::detached);
  io.poll();
  EXPECT_FALSE(wentOnInline);
  EXPECT_TRUE(resumedItself);
}

TEST(ParkedQueue, ACancelledCallerKeepsItsPlaceAndIsResumedInItsTurn) {
  boost::asio::io_context io;
  PollGuard guard = boost::asio::make_work_guard(io);
  ParkedQueue<char> queue;
  boost::asio::cancellation_signal signal;
  std::string resumed;
  int framesEnded = 0;
  auto waited = boost::asio::co_spawn(io, waitInLine(queue, 'c', resumed, framesEnded),
                                      boost::asio::bind_cancellation_slot(signal.slot(), boost::asio::use_future));
  io.poll();
  signal.emit(boost::asio::cancellation_type::all);
  io.poll();
  EXPECT_FALSE(isReady(waited));
  EXPECT_EQ(queue.size(), 1U);
  queue.resumeFront();
  io.poll();
  ASSERT_TRUE(isReady(waited));
  EXPECT_NO_THROW(waited.get());
  EXPECT_EQ(resumed, "c");
}

// A document's teardown destroys the owner while callers wait, and may cancel them afterwards.
TEST(ParkedQueue, DestroyingItDropsItsCallersWithoutResumingThem) {
  boost::asio::io_context io;
  auto queue = std::make_unique<ParkedQueue<char>>();
  boost::asio::cancellation_signal signal;
  std::string resumed;
  int framesEnded = 0;
  boost::asio::co_spawn(io, waitInLine(*queue, 'k', resumed, framesEnded),
                        boost::asio::bind_cancellation_slot(signal.slot(), boost::asio::detached));
  boost::asio::co_spawn(io, waitInLine(*queue, 'd', resumed, framesEnded), boost::asio::detached);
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
