#include "app/companion/runtime/companion_application_shutdown.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "app/companion/runtime/testing/runtime_shutdown_fixture.hpp"

namespace wayfern::companion_application_shutdown_tests {
namespace {

using companion_runtime_testing::RuntimeShutdownFixture;
using Item = CompanionApplicationShutdownItem;
using Lifecycle = CompanionActivationClaimLifecycle;
using Failure = CompanionActivationControllerFailure;

constexpr auto kBudget = std::chrono::seconds(5);

const CompanionActivationID kFirst = RuntimeShutdownFixture::activationNamed("1C000000-0000-4000-8000-000000000001");
const CompanionActivationID kSecond = RuntimeShutdownFixture::activationNamed("AC000000-0000-4000-8000-000000000001");

class CompanionApplicationShutdownTest : public ::testing::Test, public RuntimeShutdownFixture {
 protected:
  std::future<std::vector<Item>> shutDown() {
    return start(shutDownCompanionApplication(*controller_, registry_, clock_, kBudget));
  }
  std::vector<Item> shutDownNow() {
    auto items = shutDown();
    EXPECT_TRUE(foundation::test_support::isReady(items)) << "shutdown waited";
    return items.get();
  }
  static Item hostMissing(const CompanionActivationID& activationID) {
    return Item::failed{activationID, Failure::hostCollection(CompanionHostCollectionError::hostMissing(activationID))};
  }
};

TEST_F(CompanionApplicationShutdownTest, WithNothingOpenReturnsNothingAtOnceAndMarksTheShutdown) {
  EXPECT_EQ(shutDownNow(), std::vector<Item>{});
  EXPECT_TRUE(controller_->applicationShutdownIsInProgress());
  EXPECT_EQ(clock_.pendingSleeperCount(), 0u);
}

TEST_F(CompanionApplicationShutdownTest, LeavesAClaimThatIsNotActiveAsItWasAndReportsItUnresolved) {
  cleanupFailedClaim(kFirst, 4201);
  const auto before = claimOf(kFirst);
  ASSERT_TRUE(before);

  EXPECT_EQ(shutDownNow(), std::vector<Item>{Item::unresolved{*before}});
  EXPECT_EQ(claimOf(kFirst), before);
}

TEST_F(CompanionApplicationShutdownTest, HandlesClaimsInTheOrderOfTheirIdentifiersAndGoesOnPastAFailure) {
  // Reserved in the other order: the text beginning with the digit comes first.
  activeClaim(kSecond, 4202);
  activeClaim(kFirst, 4201);

  EXPECT_EQ(shutDownNow(), (std::vector<Item>{hostMissing(kFirst), hostMissing(kSecond)}));
  // Each claim is where its failed close step left it.
  for (const auto& activationID : {kFirst, kSecond}) {
    ASSERT_TRUE(claimOf(activationID));
    EXPECT_EQ(claimOf(activationID)->lifecycle, Lifecycle{Lifecycle::cleanupFailed{{CompanionCleanupFailureKind::hostMissing}}});
  }
}

TEST_F(CompanionApplicationShutdownTest, WaitsForARunningOperationAndLeavesOutTheClaimItReleased) {
  activeClaim(kFirst, 4201);
  controller_->beginInFlightOperation(kFirst);
  auto items = shutDown();
  ASSERT_FALSE(foundation::test_support::isReady(items));

  // The running operation ends the companion on its own, then ends.
  ASSERT_TRUE(await(registry_.beginTermination(kFirst, CompanionActivationTerminationReason::applicationShutdown{})));
  ASSERT_TRUE(await(registry_.markCleanupReady(kFirst)));
  ASSERT_TRUE(await(registry_.finishCleanup(kFirst)));
  ASSERT_FALSE(foundation::test_support::isReady(items)) << "read the registry before the operation ended";
  controller_->endInFlightOperation(kFirst);
  settle();

  ASSERT_TRUE(foundation::test_support::isReady(items));
  EXPECT_EQ(items.get(), std::vector<Item>{});
}

TEST_F(CompanionApplicationShutdownTest, ReportsAClaimStillRunningWhenTheBudgetRunsOutUnresolvedAndClosesTheOthers) {
  activeClaim(kFirst, 4201);
  activeClaim(kSecond, 4202);
  controller_->beginInFlightOperation(kSecond);
  auto items = shutDown();
  advance(kBudget - std::chrono::milliseconds(1));
  ASSERT_FALSE(foundation::test_support::isReady(items));

  advance(std::chrono::milliseconds(1));

  ASSERT_TRUE(foundation::test_support::isReady(items));
  const auto stillRunning = claimOf(kSecond);
  ASSERT_TRUE(stillRunning);
  EXPECT_EQ(items.get(), (std::vector<Item>{hostMissing(kFirst), Item::unresolved{*stillRunning}}));
  EXPECT_EQ(stillRunning->lifecycle, Lifecycle{Lifecycle::active{}}) << "a running claim is left alone";
  controller_->endInFlightOperation(kSecond);
}

}  // namespace
}  // namespace wayfern::companion_application_shutdown_tests
