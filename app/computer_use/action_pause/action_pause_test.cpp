// The steady pause really waits, and a stop request from another thread ends it at once.
#include "app/computer_use/action_pause/action_pause.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace wayfern {
namespace {

using namespace std::chrono_literals;

TEST(SteadyPauseTest, WaitsItsLengthUnlessCancelled) {
  struct Case {
    std::string name;
    std::chrono::milliseconds length;
    std::optional<std::chrono::milliseconds> stopAfter;
    bool completes;
  };
  const std::vector<Case> cases = {
      {"waits", 30ms, std::nullopt, true},
      {"stopped while waiting", 10s, 20ms, false},
      {"stopped before", 10s, 0ms, false},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    std::stop_source stop;
    if (testCase.stopAfter == 0ms) stop.request_stop();
    std::jthread stopper;
    if (testCase.stopAfter > 0ms) {
      stopper = std::jthread([&stop, after = *testCase.stopAfter] {
        std::this_thread::sleep_for(after);
        stop.request_stop();
      });
    }
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(MacOSComputerSteadyPause().pause(testCase.length, stop.get_token()), testCase.completes);
    const auto waited = std::chrono::steady_clock::now() - started;
    if (testCase.completes) {
      EXPECT_GE(waited, testCase.length);
    } else {
      EXPECT_LT(waited, 5s);
    }
  }
}

}  // namespace
}  // namespace wayfern
