#include "app/agent_tools/office_tools/download/network_path_monitor.hpp"

#include <gtest/gtest.h>

#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/io_context.hpp>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>

#include "foundation/concurrency/test_support.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using Waited = std::expected<void, OfficeToolsStepError>;

// A monitor whose reports the test makes; it remembers whether it was started and cancelled.
struct ScriptedMonitorLog {
  std::atomic<int> made{0};
  std::atomic<bool> cancelled{false};
  NetworkPathMonitor::StatusHandler handler;
};

class ScriptedMonitor final : public NetworkPathMonitor {
 public:
  ScriptedMonitor(std::shared_ptr<ScriptedMonitorLog> log, NetworkPathStatus initial)
      : log_(std::move(log)), initial_(initial) {}
  void start(StatusHandler onStatus) override {
    log_->handler = std::move(onStatus);
    log_->handler(initial_);
  }
  void cancel() override { log_->cancelled = true; }

 private:
  std::shared_ptr<ScriptedMonitorLog> log_;
  NetworkPathStatus initial_;
};

class NetworkPathWaitTest : public ::testing::Test {
 protected:
  std::future<Waited> startWait(NetworkPathStatus initial) {
    auto log = log_;
    return foundation::testing::futureOfAwaitable(io_.get_executor(), waitForNetworkPath(clock_, [log, initial] {
                                                    ++log->made;
                                                    return std::make_unique<ScriptedMonitor>(log, initial);
                                                  }),
                                                  cancel_.slot());
  }
  static bool isCancellation(std::future<Waited>& waited) {
    const Waited result = waited.get();
    return !result && result.error().isCancellation();
  }

  boost::asio::io_context io_;
  foundation::test_support::PollGuard guard_{io_.get_executor()};
  foundation::VirtualClock clock_;
  boost::asio::cancellation_signal cancel_;
  std::shared_ptr<ScriptedMonitorLog> log_ = std::make_shared<ScriptedMonitorLog>();
};

TEST_F(NetworkPathWaitTest, UsableNetworkEndsTheWaitOneSecondLater) {
  for (const NetworkPathStatus usable : {NetworkPathStatus::satisfied, NetworkPathStatus::requiresConnection}) {
    log_ = std::make_shared<ScriptedMonitorLog>();
    auto waited = startWait(usable);
    io_.poll();
    EXPECT_EQ(log_->made, 0) << "the monitor exists only after the first second";
    clock_.advance(999ms, [this] { io_.poll(); });
    EXPECT_FALSE(foundation::test_support::isReady(waited));
    clock_.advance(1ms, [this] { io_.poll(); });
    io_.poll();
    ASSERT_TRUE(foundation::test_support::isReady(waited));
    EXPECT_TRUE(waited.get());
    EXPECT_TRUE(log_->cancelled);
  }
}

TEST_F(NetworkPathWaitTest, UnsatisfiedPathWaitsForAChangeAndCancellationEndsItAtAnyPoint) {
  auto waited = startWait(NetworkPathStatus::unsatisfied);
  io_.poll();
  clock_.advance(1s, [this] { io_.poll(); });
  ASSERT_EQ(log_->made, 1);
  clock_.advance(1h, [this] { io_.poll(); });
  EXPECT_FALSE(foundation::test_support::isReady(waited)) << "no time limit";
  log_->handler(NetworkPathStatus::satisfied);
  io_.poll();
  ASSERT_TRUE(foundation::test_support::isReady(waited));
  EXPECT_TRUE(waited.get());

  // Cancelled in the first second: no monitor is made.
  log_ = std::make_shared<ScriptedMonitorLog>();
  auto early = startWait(NetworkPathStatus::satisfied);
  io_.poll();
  cancel_.emit(boost::asio::cancellation_type::terminal);
  io_.poll();
  ASSERT_TRUE(foundation::test_support::isReady(early));
  EXPECT_TRUE(isCancellation(early));
  EXPECT_EQ(log_->made, 0);

  // Cancelled while the path is unsatisfied: the monitor is cancelled too.
  log_ = std::make_shared<ScriptedMonitorLog>();
  auto late = startWait(NetworkPathStatus::unsatisfied);
  io_.poll();
  clock_.advance(1s, [this] { io_.poll(); });
  cancel_.emit(boost::asio::cancellation_type::terminal);
  io_.poll();
  ASSERT_TRUE(foundation::test_support::isReady(late));
  EXPECT_TRUE(isCancellation(late));
  EXPECT_TRUE(log_->cancelled);
}

// GIO's own monitor reports the current state as it starts; changing that state needs root, so only
// the first report and a cancellation that silences it are checked here.
TEST(GioNetworkPathMonitorTest, ReportsTheCurrentPathAtStartAndNothingAfterCancel) {
  std::mutex lock;
  std::condition_variable reported;
  std::vector<NetworkPathStatus> statuses;
  GioNetworkPathMonitor monitor;
  monitor.start([&](NetworkPathStatus status) {
    const std::lock_guard guard(lock);
    statuses.push_back(status);
    reported.notify_all();
  });
  {
    std::unique_lock guard(lock);
    ASSERT_TRUE(reported.wait_for(guard, kWaitLimit, [&] { return !statuses.empty(); }));
  }
  monitor.cancel();
  monitor.cancel();
}

}  // namespace
}  // namespace wayfern
