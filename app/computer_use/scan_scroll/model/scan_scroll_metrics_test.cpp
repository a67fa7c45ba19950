// A scan's timings: whole milliseconds per recording, counts, recoveries without time, the deadline,
// recordings from several threads, and the binding that only the scan's own task sees.
#include "app/computer_use/scan_scroll/model/scan_scroll_metrics.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <thread>
#include <vector>

#include "app/computer_use/scan_scroll/model/scan_scroll_metrics_binding.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

TEST(ScanScrollMetricsTest, AddsWholeMillisecondsPerRecordingAndCountsRecoveries) {
  foundation::VirtualClock clock;
  MacOSComputerScanScrollMetrics metrics(clock, 15000);
  for (const auto elapsed : {microseconds(40700), microseconds(12200)}) {
    const auto start = metrics.now();
    clock.advance(elapsed);
    metrics.record("captureMs", start);
  }
  const auto observationStart = clock.now();
  clock.advance(milliseconds(3));
  metrics.recordOccurrence("captureRecoveryMs");
  metrics.record("observationMs", observationStart);
  EXPECT_EQ(*foundation::writeJson(metrics.jsonValue()),
            R"({"captureMs":52,"captureRecoveryMs":0,"counts":{"captureMs":2,"captureRecoveryMs":1,"observationMs":1},)"
            R"("observationMs":3})");
}

TEST(ScanScrollMetricsTest, ANewScanHasNoKeysAndItsDeadlineIsItsTimeOutAway) {
  foundation::VirtualClock clock;
  const MacOSComputerScanScrollMetrics metrics(clock, 250);
  EXPECT_EQ(*foundation::writeJson(metrics.jsonValue()), R"({"counts":{}})");
  EXPECT_EQ(metrics.deadline(), foundation::VirtualClock::kDefaultStart + milliseconds(250));
  clock.advance(milliseconds(249));
  EXPECT_TRUE(metrics.beforeDeadline());
  clock.advance(milliseconds(1));
  EXPECT_FALSE(metrics.beforeDeadline());
}

TEST(ScanScrollMetricsTest, RecordingsFromSeveralThreadsAreAllKept) {
  foundation::VirtualClock clock;
  MacOSComputerScanScrollMetrics metrics(clock, 15000);
  {
    std::vector<std::jthread> steps;
    for (int thread = 0; thread < 4; ++thread) {
      steps.emplace_back([&] {
        for (int i = 0; i < 500; ++i) metrics.record("scrollMs", clock.now());
      });
    }
  }
  EXPECT_EQ(metrics.state().counts.at("scrollMs"), 2000);
  EXPECT_EQ(metrics.state().milliseconds.at("scrollMs"), 0);
}

TEST(ScanScrollMetricsTest, OnlyTheBoundTaskFindsTheMetrics) {
  foundation::VirtualClock clock;
  const auto metrics = std::make_shared<MacOSComputerScanScrollMetrics>(clock, 15000);
  boost::asio::io_context io;
  auto seen = boost::asio::co_spawn(
      io,
      [&]() -> boost::asio::awaitable<std::pair<bool, bool>> {
        const auto outside = co_await currentScanScrollMetrics.current();
        auto bound = currentScanScrollMetrics.withValue(
            metrics, []() -> boost::asio::awaitable<bool> {
              const auto inside = co_await currentScanScrollMetrics.current();
              co_return inside.has_value() && *inside != nullptr;
            }());
        const bool insideSaw = co_await std::move(bound);
        co_return std::pair{outside.has_value(), insideSaw};
      },
      boost::asio::use_future);
  io.run();
  const auto [outsideSaw, insideSaw] = seen.get();
  EXPECT_FALSE(outsideSaw);
  EXPECT_TRUE(insideSaw);
}

}  // namespace
}  // namespace wayfern
