#include "app/companion/activation/companion_activation_request_entries.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "app/companion/activation/testing/activation_fixture.hpp"
#include "app/companion/registry/testing/registry_test_samples.hpp"
#include "foundation/concurrency/virtual_clock.hpp"

namespace wayfern::companion_activation_entries_tests {
namespace {

using companion_registry_samples::activation;
using companion_activation_testing::ActivationFixture;
using Failure = CompanionActivationControllerFailure;
using Outcome = std::expected<void, Failure>;
using Property = CompanionActivationRequestEntries::Property;
using namespace std::chrono_literals;

const Failure kCloseFailed = Failure::registry(CompanionActivationRegistryError::claimMissing(activation(1)));
const Failure kTerminationFailed =
    Failure::hostCollection(CompanionHostRemovalError::removalBeforeTerminal(activation(1)));

// Each teardown waits until the test answers it.
class SuspendingTeardown final : public CompanionActivationTeardown {
 public:
  struct Call {
    CompanionActivationID activationID;
    std::optional<CompanionActivationTerminationReason> closeReason;
    std::optional<CompanionCoordinatorTerminationRequest> terminationRequest;
    std::shared_ptr<foundation::OneShot<Outcome>> answer = std::make_shared<foundation::OneShot<Outcome>>();
  };

  Awaited<void> close(CompanionActivationID activationID, CompanionActivationTerminationReason reason) override {
    calls.push_back({activationID, reason, std::nullopt});
    auto answer = calls.back().answer;
    co_return co_await answer->wait();
  }
  Awaited<void> handleCoordinatorTermination(CompanionActivationID activationID,
                                             CompanionCoordinatorTerminationRequest request) override {
    calls.push_back({activationID, std::nullopt, request});
    auto answer = calls.back().answer;
    co_return co_await answer->wait();
  }

  std::vector<Call> calls;
};

class RequestEntriesTest : public ::testing::Test, public ActivationFixture {
 protected:
  RequestEntriesTest() {
    entries_.addObserver([this](Property property) { told_.push_back(property); });
  }

  void runUntil(const std::function<bool()>& condition) {
    ASSERT_TRUE(foundation::testing::runIoContextUntil(io_, condition, std::chrono::seconds(10)));
  }
  // Runs until `calls` teardowns wait for their answer.
  void runUntilWaiting(std::size_t calls) {
    runUntil([this, calls] { return teardown_.calls.size() == calls; });
  }
  // The user's close as the panel's handler starts it: counted first, then run.
  std::future<void> closeAsTheUserAsks(const CompanionActivationID& activationID) {
    controller_.beginInFlightOperation(activationID);
    return start(entries_.handleCloseRequest(activationID));
  }
  std::future<CompanionLifecycleOperationDrain> startShutdownDrain() {
    return start(controller_.waitForInFlightLifecycleOperationsToDrain(clock_, 30s));
  }
  void answer(std::size_t call, Outcome outcome) { teardown_.calls.at(call).answer->resume(std::move(outcome)); }
  static bool ready(const auto& future) { return future.wait_for(0s) == std::future_status::ready; }

  foundation::VirtualClock clock_;
  SuspendingTeardown teardown_;
  CompanionActivationRequestEntries entries_{controller_, teardown_};
  std::vector<Property> told_;
};

TEST_F(RequestEntriesTest, FailedCloseIsKeptUntilALaterCloseSucceedsAndEndsItsOperationEitherWay) {
  auto first = closeAsTheUserAsks(activation(1));
  runUntilWaiting(1);
  EXPECT_EQ(teardown_.calls[0].closeReason,
            std::optional(CompanionActivationTerminationReason(CompanionActivationTerminationReason::userClosed{})));
  auto drain = startShutdownDrain();
  answer(0, std::unexpected(kCloseFailed));
  runUntil([&] { return ready(first) && ready(drain); });
  EXPECT_EQ(entries_.panelCloseFailures(), (CompanionActivationRequestEntries::FailureMap{{activation(1), kCloseFailed}}));
  EXPECT_TRUE(entries_.lifecycleFailures().empty());
  EXPECT_EQ(controller_.inFlightOperationsOf(activation(1)), 0);
  EXPECT_EQ(drain.get(), CompanionLifecycleOperationDrain{});

  auto second = closeAsTheUserAsks(activation(1));
  runUntilWaiting(2);
  answer(1, Outcome{});
  runUntil([&] { return ready(second); });
  EXPECT_TRUE(entries_.panelCloseFailures().empty());
  EXPECT_EQ(controller_.inFlightOperationsOf(activation(1)), 0);
  EXPECT_EQ(told_, (std::vector{Property::panelCloseFailures, Property::panelCloseFailures}));
}

TEST_F(RequestEntriesTest, TerminationHandlingCountsItselfAndKeepsOnlyItsOwnFailure) {
  auto handled = start(entries_.handleTerminationRequest(activation(1),
                                                         CompanionCoordinatorTerminationRequest::targetWindowClosed));
  runUntilWaiting(1);
  EXPECT_EQ(teardown_.calls[0].terminationRequest, CompanionCoordinatorTerminationRequest::targetWindowClosed);
  EXPECT_EQ(controller_.inFlightOperationsOf(activation(1)), 1);
  answer(0, std::unexpected(kTerminationFailed));
  runUntil([&] { return ready(handled); });
  EXPECT_EQ(entries_.lifecycleFailures(),
            (CompanionActivationRequestEntries::FailureMap{{activation(1), kTerminationFailed}}));
  EXPECT_TRUE(entries_.panelCloseFailures().empty());
  EXPECT_EQ(controller_.inFlightOperationsOf(activation(1)), 0);
  EXPECT_EQ(told_, std::vector{Property::lifecycleFailures});
}

// A second close while the first still runs: both are counted, and the one that finishes last decides.
TEST_F(RequestEntriesTest, TwoClosesAtOnceHoldTheDrainUntilBothEndAndTheLastToFinishDecides) {
  auto first = closeAsTheUserAsks(activation(1));
  auto second = closeAsTheUserAsks(activation(1));
  runUntilWaiting(2);
  EXPECT_EQ(controller_.inFlightOperationsOf(activation(1)), 2);
  auto drain = startShutdownDrain();

  answer(1, Outcome{});
  runUntil([&] { return ready(second); });
  EXPECT_FALSE(ready(drain));
  // Removing an entry that is not there tells nobody.
  EXPECT_TRUE(told_.empty());

  answer(0, std::unexpected(kCloseFailed));
  runUntil([&] { return ready(first) && ready(drain); });
  EXPECT_EQ(entries_.panelCloseFailures(), (CompanionActivationRequestEntries::FailureMap{{activation(1), kCloseFailed}}));
  EXPECT_EQ(drain.get(), CompanionLifecycleOperationDrain{});
}

}  // namespace
}  // namespace wayfern::companion_activation_entries_tests
