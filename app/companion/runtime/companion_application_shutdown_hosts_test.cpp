// Shutdown with companions open: each closed through its real host, the target given back its room and
// the page ended once, in activation-ID order, leaving nothing in the registry or the host collection.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/companion/runtime/companion_application_shutdown.hpp"
#include "app/companion/runtime/testing/runtime_companions_world.hpp"
#include "app/companion/runtime/testing/runtime_shutdown_fixture.hpp"
#include "foundation/testing/future_of_awaitable.hpp"

namespace wayfern::companion_application_shutdown_hosts_tests {
namespace {

using companion_runtime_testing::RuntimeCompanionsWorld;
using companion_runtime_testing::RuntimeShutdownFixture;
using Item = CompanionApplicationShutdownItem;
using Failure = CompanionActivationControllerFailure;

constexpr auto kBudget = std::chrono::seconds(5);
const CompanionActivationID kFirst = RuntimeShutdownFixture::activationNamed("10000000-0000-4000-8000-000000000001");
const CompanionActivationID kSecond = RuntimeShutdownFixture::activationNamed("A0000000-0000-4000-8000-000000000001");
constexpr WindowIdentity kFirstWindow{5101, 7100};
constexpr WindowIdentity kSecondWindow{5102, 7200};

TEST(CompanionApplicationShutdownHostsTest, ClosesEveryOpenCompanionInIdentifierOrderThroughItsHost) {
  RuntimeCompanionsWorld world;
  // Opened in the other order.
  const auto second = world.openCompanion(kSecond, kSecondWindow);
  const auto first = world.openCompanion(kFirst, kFirstWindow);

  const auto items = world.run(shutDownCompanionApplication(*world.controller_, world.registry_, world.clock, kBudget));

  ASSERT_EQ(items.size(), 2u);
  const auto* firstClosed = std::get_if<Item::closed>(&items[0].value);
  const auto* secondClosed = std::get_if<Item::closed>(&items[1].value);
  ASSERT_TRUE(firstClosed && secondClosed);
  EXPECT_EQ(firstClosed->activationID, kFirst);
  EXPECT_EQ(secondClosed->activationID, kSecond);
  for (const auto& companion : {first, second}) {
    EXPECT_EQ(companion.endings(), std::vector<std::string>{"host-user-close-succeeded"});
    EXPECT_EQ(companion.host->lifecycle(), CompanionHostLifecycle::stopped);
    EXPECT_EQ(world.claimOf(companion.activationID), std::nullopt);
  }
  EXPECT_TRUE(world.hosts_.activationIDs().empty());
}

TEST(CompanionApplicationShutdownHostsTest, ReportsAClaimATerminationRequestEndedMeanwhileAsFailed) {
  RuntimeCompanionsWorld world;
  world.openCompanion(kFirst, kFirstWindow);
  const auto second = world.openCompanion(kSecond, kSecondWindow);
  // Both start before either runs: shutdown reads both claims first, then, while it closes the first,
  // the second target's window closes and its coordinator asks to end it.
  auto items = foundation::testing::futureOfAwaitable(
      world.io.get_executor(), shutDownCompanionApplication(*world.controller_, world.registry_, world.clock, kBudget));
  auto ended = foundation::testing::futureOfAwaitable(
      world.io.get_executor(),
      world.controller_->handleCoordinatorTermination(kSecond, CompanionCoordinatorTerminationRequest::targetWindowClosed));
  world.poll();

  ASSERT_TRUE(foundation::test_support::isReady(items));
  const auto handled = items.get();
  ASSERT_EQ(handled.size(), 2u);
  ASSERT_TRUE(foundation::test_support::isReady(ended));
  EXPECT_TRUE(ended.get().has_value());
  EXPECT_TRUE(std::holds_alternative<Item::closed>(handled[0].value));
  const auto* failed = std::get_if<Item::failed>(&handled[1].value);
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->failure.kind(), Failure::Case::registry);
  EXPECT_EQ(second.endings(), std::vector<std::string>{"host-target-window-closed"});
}

}  // namespace
}  // namespace wayfern::companion_application_shutdown_hosts_tests
