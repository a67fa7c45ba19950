#include "app/companion/activation/companion_activation_controller_in_flight.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <future>
#include <vector>

#include "app/companion/registry/testing/registry_test_samples.hpp"
#include "foundation/concurrency/test_support.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/testing/future_of_awaitable.hpp"

namespace wayfern::companion_activation_in_flight_tests {
namespace {

using companion_registry_samples::activation;
using foundation::test_support::isReady;
using Drain = CompanionLifecycleOperationDrain;
using namespace std::chrono_literals;

class InFlightTest : public ::testing::Test {
 protected:
  std::future<Drain> startDrain(std::chrono::seconds budget = 30s) {
    auto drain = foundation::testing::futureOfAwaitable(io_.get_executor(), inFlight_.waitForDrain(clock_, budget));
    io_.poll();
    return drain;
  }

  boost::asio::io_context io_;
  foundation::test_support::PollGuard guard_{io_.get_executor()};
  foundation::VirtualClock clock_;
  CompanionActivationControllerInFlight inFlight_;
};

TEST_F(InFlightTest, DrainReturnsAtOnceWhenNothingRuns) {
  auto drain = startDrain();
  ASSERT_TRUE(isReady(drain));
  EXPECT_EQ(drain.get(), Drain{});
}

TEST_F(InFlightTest, EveryWaiterIsReleasedOnlyWhenTheLastOperationOfEveryActivationEnds) {
  inFlight_.begin(activation(1));
  inFlight_.begin(activation(1));
  inFlight_.begin(activation(2));
  auto first = startDrain();
  auto second = startDrain();

  inFlight_.end(activation(1));
  EXPECT_EQ(inFlight_.runningFor(activation(1)), 1);
  inFlight_.end(activation(2));
  EXPECT_EQ(inFlight_.runningFor(activation(2)), 0);
  io_.poll();
  EXPECT_FALSE(isReady(first));
  EXPECT_FALSE(isReady(second));

  inFlight_.end(activation(1));
  io_.poll();
  ASSERT_TRUE(isReady(first));
  ASSERT_TRUE(isReady(second));
  EXPECT_EQ(first.get(), Drain{});
  EXPECT_EQ(second.get(), Drain{});
  EXPECT_EQ(inFlight_.runningFor(activation(1)), 0);
}

// A close that never returns must not hold the application: the budget ends the wait and names what runs.
TEST_F(InFlightTest, BudgetEndsTheDrainReportingTheActivationsStillRunningInTextOrder) {
  inFlight_.begin(activation(9));
  inFlight_.begin(activation(3));
  inFlight_.begin(activation(5));
  auto drain = startDrain(30s);
  inFlight_.end(activation(5));

  clock_.advance(29s);
  io_.poll();
  EXPECT_FALSE(isReady(drain));
  clock_.advance(1s);
  io_.poll();
  ASSERT_TRUE(isReady(drain));
  EXPECT_EQ(drain.get(), (Drain{std::vector{activation(3), activation(9)}}));

  // The waiter that gave up is gone: ending the rest later releases only a new waiter.
  auto later = startDrain();
  inFlight_.end(activation(3));
  inFlight_.end(activation(9));
  io_.poll();
  ASSERT_TRUE(isReady(later));
  EXPECT_EQ(later.get(), Drain{});
}

}  // namespace
}  // namespace wayfern::companion_activation_in_flight_tests
