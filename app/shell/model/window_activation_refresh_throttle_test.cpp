#include "app/shell/model/window_activation_refresh_throttle.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

using namespace std::chrono_literals;

TEST(CorvaneAccountWindowActivationRefreshThrottleTest, AdmitsOncePerIntervalCountingFromTheLastAdmission) {
  const foundation::ContinuousClock::time_point start{10s};
  CorvaneAccountWindowActivationRefreshThrottle throttle(2s);
  const struct {
    std::chrono::milliseconds at;
    bool admitted;
  } cases[] = {{0ms, true}, {1500ms, false}, {1999ms, false}, {2000ms, true}, {3000ms, false}, {4500ms, true}};
  for (const auto& step : cases) {
    EXPECT_EQ(throttle.admit(start + step.at), step.admitted) << "at " << step.at.count() << " ms";
  }
}

}  // namespace
}  // namespace wayfern
