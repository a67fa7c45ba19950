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

using companion_activation_testing::ActivationFixture;
using Failure = CompanionActivationControllerFailure;
using Outcome = std::expected<void, Failure>;
using Property = CompanionActivationRequestEntries::Property;
using namespace std::chrono_literals;

const CompanionActivationID kFirst = companion_registry_samples::activation(1);
const Failure kCloseFailed = Failure::registry(CompanionActivationRegistryError::claimMissing(kFirst));
const Failure kTerminationFailed = Failure::hostCollection(
    CompanionHostCollectionError::removalBeforeTerminal(kFirst, CompanionHostLifecycle::active));

// Each teardown waits until the test answers it.
class SuspendingTeardown final : public CompanionActivationTeardown {
 public:
  struct Call {
    CompanionActivationID activationID;
    std::optional<CompanionActivationTerminationReason> closeReason;
    std::optional<CompanionCoordinatorTerminationRequest> terminationRequest;
    std::shared_ptr<foundation::OneShot<Outcome>> answer = std::make_shared<foundation::OneShot<Outcome>>();
  };

  Awaited<CompanionActivationCloseOutcome> close(CompanionActivationID activationID,
                                                 CompanionActivationTerminationReason reason) override {
    calls.push_back({activationID, reason, std::nullopt});
    auto answer = calls.back().answer;
    auto answered = co_await answer->wait();
    if (!answered) co_return std::unexpected(std::move(answered.error()));
    co_return CompanionActivationCloseOutcome::noGeometryReservation{};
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
    ASSERT_TRUE(ActivationFixture::runUntil(condition));
  }
  // Runs until `calls` teardowns wait for their answer.
  void runUntilWaiting(std::size_t calls) {
    runUntil([this, calls] { return teardown_.calls.size() == calls; });
  }
  // The user's close as the panel's handler starts it: counted first, then run.
  std::future<void> closeAsTheUserAsks(const CompanionActivationID& activationID) {
    inFlight_.begin(activationID);
    return start(entries_.handleCloseRequest(activationID));
  }
  std::future<CompanionLifecycleOperationDrain> startShutdownDrain() {
    return start(inFlight_.waitForDrain(clock_, 30s));
  }
  void answer(std::size_t call, Outcome outcome) { teardown_.calls.at(call).answer->resume(std::move(outcome)); }
  static bool ready(const auto& future) { return future.wait_for(0s) == std::future_status::ready; }

  foundation::VirtualClock clock_;
  SuspendingTeardown teardown_;
  CompanionActivationControllerInFlight inFlight_;
  CompanionActivationRequestEntries entries_{inFlight_, teardown_};
  std::vector<Property> told_;
};

TEST_F(RequestEntriesTest, FailedCloseIsKeptUntilALaterCloseSucceedsAndEndsItsOperationEitherWay) {
  auto first = closeAsTheUserAsks(kFirst);
  runUntilWaiting(1);
  EXPECT_EQ(teardown_.calls[0].closeReason,
            std::optional(CompanionActivationTerminationReason(CompanionActivationTerminationReason::userClosed{})));
  auto drain = startShutdownDrain();
  answer(0, std::unexpected(kCloseFailed));
  runUntil([&] { return ready(first) && ready(drain); });
  EXPECT_EQ(entries_.panelCloseFailures(), (CompanionActivationRequestEntries::FailureMap{{kFirst, kCloseFailed}}));
  EXPECT_TRUE(entries_.lifecycleFailures().empty());
  EXPECT_EQ(inFlight_.runningFor(kFirst), 0);
  EXPECT_EQ(drain.get(), CompanionLifecycleOperationDrain{});

  auto second = closeAsTheUserAsks(kFirst);
  runUntilWaiting(2);
  answer(1, Outcome{});
  runUntil([&] { return ready(second); });
  EXPECT_TRUE(entries_.panelCloseFailures().empty());
  EXPECT_EQ(inFlight_.runningFor(kFirst), 0);
  EXPECT_EQ(told_, (std::vector{Property::panelCloseFailures, Property::panelCloseFailures}));
}

TEST_F(RequestEntriesTest, TerminationHandlingCountsItselfAndKeepsOnlyItsOwnFailure) {
  auto handled = start(entries_.handleTerminationRequest(kFirst,
                                                         CompanionCoordinatorTerminationRequest::targetWindowClosed));
  runUntilWaiting(1);
  EXPECT_EQ(teardown_.calls[0].terminationRequest, CompanionCoordinatorTerminationRequest::targetWindowClosed);
  EXPECT_EQ(inFlight_.runningFor(kFirst), 1);
  answer(0, std::unexpected(kTerminationFailed));
  runUntil([&] { return ready(handled); });
  EXPECT_EQ(entries_.lifecycleFailures(),
            (CompanionActivationRequestEntries::FailureMap{{kFirst, kTerminationFailed}}));
  EXPECT_TRUE(entries_.panelCloseFailures().empty());
  EXPECT_EQ(inFlight_.runningFor(kFirst), 0);
  EXPECT_EQ(told_, std::vector{Property::lifecycleFailures});
}

// A second close while the first still runs: both are counted, and the one that finishes last decides.
TEST_F(RequestEntriesTest, TwoClosesAtOnceHoldTheDrainUntilBothEndAndTheLastToFinishDecides) {
  auto first = closeAsTheUserAsks(kFirst);
  auto second = closeAsTheUserAsks(kFirst);
  runUntilWaiting(2);
  EXPECT_EQ(inFlight_.runningFor(kFirst), 2);
  auto drain = startShutdownDrain();

  answer(1, Outcome{});
  runUntil([&] { return ready(second); });
  EXPECT_FALSE(ready(drain));
  // Removing an entry that is not there tells nobody.
  EXPECT_TRUE(told_.empty());

  answer(0, std::unexpected(kCloseFailed));
  runUntil([&] { return ready(first) && ready(drain); });
  EXPECT_EQ(entries_.panelCloseFailures(), (CompanionActivationRequestEntries::FailureMap{{kFirst, kCloseFailed}}));
  EXPECT_EQ(drain.get(), CompanionLifecycleOperationDrain{});
}

}  // namespace
}  // namespace wayfern::companion_activation_entries_tests
