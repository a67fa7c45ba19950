#include "app/computer_use/capture_request/macos_computer_capture_request.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include <boost/asio/io_context.hpp>

#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/testing/future_of_awaitable.hpp"

namespace wayfern {
namespace {

using CaptureTextRequest = MacOSComputerCaptureRequest<std::string>;
using std::chrono::seconds;

constexpr std::uint32_t kCapturedWindow = 7;

CaptureTextRequest::Outcome cancelledCapture() {
  return std::unexpected(ComputerCaptureFailure::of(ComputerCaptureFailure::Case::cancelled, kCapturedWindow));
}

CaptureTextRequest::Outcome deadlineExceeded() {
  auto failure = ComputerCaptureFailure::of(ComputerCaptureFailure::Case::captureDeadlineExceeded, kCapturedWindow);
  failure.milliseconds = 2000;
  return std::unexpected(failure);
}

class CaptureRequestRace : public ::testing::Test {
 protected:
  std::future<CaptureTextRequest::Outcome> startWaiting(boost::asio::cancellation_slot cancellation = {}) {
    auto waiting = foundation::testing::futureOfAwaitable(
        io.get_executor(), request->wait(clock.continuousNow() + seconds(2), kCapturedWindow, 2000, cancelledCapture()),
        cancellation);
    io.restart();
    io.poll();
    return waiting;
  }

  bool ready(const std::future<CaptureTextRequest::Outcome>& waiting) {
    return waiting.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }

  boost::asio::io_context io;
  foundation::VirtualClock clock;
  std::shared_ptr<CaptureTextRequest> request = CaptureTextRequest::create(clock);
};

TEST_F(CaptureRequestRace, TheCaptureFirstWinsAndTheDeadlineNeverFires) {
  auto waiting = startWaiting();
  EXPECT_FALSE(ready(waiting));
  EXPECT_EQ(clock.pendingSleeperCount(), 1u);
  request->completion(kCapturedWindow)(std::string("image"));
  io.poll();
  ASSERT_TRUE(ready(waiting));
  EXPECT_EQ(waiting.get(), CaptureTextRequest::Outcome("image"));
  EXPECT_EQ(clock.pendingSleeperCount(), 0u);  // the deadline task was cancelled
  clock.advance(seconds(5), [&] { io.poll(); });
  request->resolve(cancelledCapture());  // and nothing later changes anything
}

TEST_F(CaptureRequestRace, TheDeadlineFirstWinsAndTheLateImageIsDropped) {
  auto waiting = startWaiting();
  clock.advance(std::chrono::milliseconds(1999), [&] { io.poll(); });
  EXPECT_FALSE(ready(waiting));
  clock.advance(std::chrono::milliseconds(1), [&] { io.poll(); });
  ASSERT_TRUE(ready(waiting));
  EXPECT_EQ(waiting.get(), deadlineExceeded());
  request->completion(kCapturedWindow)(std::string("late image"));
  io.poll();
}

TEST_F(CaptureRequestRace, CancellationFirstGivesTheCallersOutcome) {
  boost::asio::cancellation_signal cancel;
  auto waiting = startWaiting(cancel.slot());
  cancel.emit(boost::asio::cancellation_type::all);
  io.poll();
  ASSERT_TRUE(ready(waiting));
  EXPECT_EQ(waiting.get(), cancelledCapture());
  EXPECT_EQ(clock.pendingSleeperCount(), 0u);
  request->completion(kCapturedWindow)(std::string("late image"));
  clock.advance(seconds(5), [&] { io.poll(); });
}

// A waiter whose task was cancelled before it got to wait.
boost::asio::awaitable<CaptureTextRequest::Outcome> waitAfterCancellation(foundation::VirtualClock& clock,
                                                                          std::shared_ptr<CaptureTextRequest> request) {
  try {
    co_await clock.sleepFor(seconds(60));
  } catch (const boost::system::system_error&) {
  }
  // A waiter that wants the outcome after its cancellation lets its next awaits go on.
  co_await boost::asio::this_coro::throw_if_cancelled(false);
  co_return co_await request->wait(clock.continuousNow() + seconds(2), kCapturedWindow, 2000, cancelledCapture());
}

TEST_F(CaptureRequestRace, AnAlreadyCancelledWaiterGetsItsCancellationOutcomeAtOnce) {
  boost::asio::cancellation_signal cancel;
  auto waiting = foundation::testing::futureOfAwaitable(io.get_executor(), waitAfterCancellation(clock, request),
                                                        cancel.slot());
  io.poll();
  cancel.emit(boost::asio::cancellation_type::all);
  io.poll();
  ASSERT_TRUE(ready(waiting));
  EXPECT_EQ(waiting.get(), cancelledCapture());
  EXPECT_EQ(clock.pendingSleeperCount(), 0u);
}

TEST_F(CaptureRequestRace, ACompletionBeforeTheWaitIsReturnedAtOnceWithoutADeadline) {
  const struct {
    const char* name;
    std::optional<std::string> image;
    CaptureTextRequest::Outcome expected;
  } cases[] = {
      {"an image", std::string("image"), CaptureTextRequest::Outcome("image")},
      {"no image", std::nullopt,
       std::unexpected(ComputerCaptureFailure::of(ComputerCaptureFailure::Case::imageCaptureFailed, kCapturedWindow))},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    request = CaptureTextRequest::create(clock);
    request->completion(kCapturedWindow)(test.image);
    auto waiting = startWaiting();
    ASSERT_TRUE(ready(waiting));
    EXPECT_EQ(waiting.get(), test.expected);
    EXPECT_EQ(clock.pendingSleeperCount(), 0u);
  }
}

TEST_F(CaptureRequestRace, ACompletionWithoutAnImageFailsTheWaitingCapture) {
  auto waiting = startWaiting();
  request->completion(kCapturedWindow)(std::nullopt);
  io.poll();
  ASSERT_TRUE(ready(waiting));
  EXPECT_EQ(waiting.get(), std::unexpected(ComputerCaptureFailure::of(ComputerCaptureFailure::Case::imageCaptureFailed,
                                                                      kCapturedWindow)));
}

TEST_F(CaptureRequestRace, OutcomesForAReleasedRequestAreDropped) {
  auto completion = request->completion(kCapturedWindow);
  {
    auto waiting = startWaiting();
    request->resolve(std::string("first"));
    io.poll();
    EXPECT_EQ(waiting.get(), CaptureTextRequest::Outcome("first"));
  }
  request.reset();
  completion(std::string("after release"));  // the request is gone: nothing happens
  clock.advance(seconds(5), [&] { io.poll(); });
  EXPECT_EQ(clock.pendingSleeperCount(), 0u);
}

TEST_F(CaptureRequestRace, ACompletionFromAnotherThreadResumesTheWaiterOnItsExecutor) {
  auto waiting = startWaiting();
  std::thread capture([completion = request->completion(kCapturedWindow)] { completion(std::string("threaded")); });
  capture.join();
  io.poll();
  ASSERT_TRUE(ready(waiting));
  EXPECT_EQ(waiting.get(), CaptureTextRequest::Outcome("threaded"));
}

}  // namespace
}  // namespace wayfern
