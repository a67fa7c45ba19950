#include "app/companion/registry/companion_activation_registry.hpp"

#include <gtest/gtest.h>

#include <boost/asio/thread_pool.hpp>

#include <future>
#include <vector>

#include "app/companion/registry/testing/registry_test_samples.hpp"
#include "foundation/testing/future_of_awaitable.hpp"

namespace wayfern::companion_registry_actor_tests {
namespace {

using namespace companion_registry_samples;
using Error = CompanionActivationRegistryError;

// Callers on several threads race for one window and one binding: the registry's strand lets exactly one
// reservation through, and every other is told who holds the window.
TEST(CompanionActivationRegistryTest, RacingReservationsOfOneWindowLeaveOneClaim) {
  boost::asio::thread_pool callers(4);
  boost::asio::thread_pool registryThread(1);
  CompanionActivationRegistry registry(registryThread.get_executor());
  constexpr int kCallers = 24;
  std::vector<std::future<CompanionActivationRegistryResult<CompanionActivationClaim>>> answers;
  for (int number = 1; number <= kCallers; ++number) {
    answers.push_back(foundation::testing::futureOfAwaitable(
        callers.get_executor(), registry.reserve(reservation(number, window(1), binding(number % 2)))));
  }
  int granted = 0;
  for (auto& answer : answers) {
    const auto reserved = answer.get();
    if (reserved) {
      ++granted;
      continue;
    }
    EXPECT_TRUE(reserved.error().kind() == Error::Case::windowOccupied ||
                reserved.error().kind() == Error::Case::bindingOccupied)
        << reserved.error().code();
  }
  EXPECT_EQ(granted, 1);
  const auto claims = foundation::testing::futureOfAwaitable(callers.get_executor(), registry.allClaims()).get();
  ASSERT_EQ(claims.size(), 1U);
  const auto holder = foundation::testing::futureOfAwaitable(callers.get_executor(), registry.claimForWindow(window(1))).get();
  ASSERT_TRUE(holder && *holder);
  EXPECT_EQ(**holder, claims.front());
  callers.join();
  registryThread.join();
}

}  // namespace
}  // namespace wayfern::companion_registry_actor_tests
