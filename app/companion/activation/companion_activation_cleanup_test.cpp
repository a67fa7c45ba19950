#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "app/companion/activation/testing/activation_fixture.hpp"

namespace wayfern::companion_activation_cleanup_tests {
namespace {

using companion_activation_testing::ActivationFixture;
using Failure = CompanionActivationControllerFailure;
using RegistryError = CompanionActivationRegistryError;
using CollectionError = CompanionHostCollectionError;
using Lifecycle = CompanionActivationClaimLifecycle;

enum class ClaimState { missing, active, terminating };
// The activation's host in the collection: none, composed and never started, or discarded.
enum class HostState { none, inactive, stopped };

class CleanupFixture : public ActivationFixture {
 public:
  void prepare(ClaimState claimState, HostState hostState = HostState::none) {
    if (claimState != ClaimState::missing) {
      ASSERT_TRUE(await(registry_.reserve(world_.reservation())));
      ASSERT_TRUE(await(registry_.commitActive(activation())));
    }
    if (claimState == ClaimState::terminating) {
      ASSERT_TRUE(await(registry_.beginTermination(activation(), CompanionActivationTerminationReason::userClosed{})));
    }
    if (hostState == HostState::none) return;
    auto host = world_.makeHost();
    ASSERT_TRUE(hosts_.installHost(host, world_.claim()));
    if (hostState == HostState::stopped) {
      ASSERT_TRUE(host->cancelBeforeStart());
    }
  }
  std::optional<CompanionActivationClaim> claimOfTheWindow() { return claim(); }
};

RegistryError refusedTransition(const CompanionActivationID& activationID, Lifecycle lifecycle,
                                CompanionActivationTransition requested) {
  return RegistryError::invalidTransition(activationID, std::move(lifecycle), std::move(requested));
}

struct FinishCase {
  std::string_view name;
  ClaimState claimState;
  HostState hostState;
  // The failure for the fixture's activation; none when the activation is finished.
  std::function<std::optional<Failure>(const CompanionActivationID&)> failure;
  std::optional<Lifecycle> lifecycleAfter;  // none: the claim has left the registry
  bool hostStaysInstalled;
};

std::ostream& operator<<(std::ostream& out, const FinishCase& finishCase) { return out << finishCase.name; }

class FinishTerminatedActivationTest : public ::testing::TestWithParam<FinishCase>, public CleanupFixture {};

TEST_P(FinishTerminatedActivationTest, RemovesTheHostAndTheClaimOrKeepsTheWindowHeldWithTheCause) {
  const auto& finishCase = GetParam();
  prepare(finishCase.claimState, finishCase.hostState);

  const auto finished = await(controller_->finishTerminatedActivation(activation()));

  if (auto failure = finishCase.failure(activation())) {
    EXPECT_EQ(finished, std::unexpected(*failure));
  } else {
    EXPECT_TRUE(finished);
  }
  const auto held = claimOfTheWindow();
  if (finishCase.lifecycleAfter) {
    ASSERT_TRUE(held);
    EXPECT_EQ(held->lifecycle, *finishCase.lifecycleAfter);
  } else {
    EXPECT_EQ(held, std::nullopt);
  }
  EXPECT_EQ(hosts_.activationIDs().contains(activation()), finishCase.hostStaysInstalled);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FinishTerminatedActivationTest,
    ::testing::Values(
        FinishCase{"terminatingHostStopped", ClaimState::terminating, HostState::stopped,
                   [](const auto&) { return std::optional<Failure>(); }, std::nullopt, false},
        FinishCase{"hostNeverStopped", ClaimState::terminating, HostState::inactive,
                   [](const auto& activationID) {
                     return std::optional(Failure::hostCollection(
                         CollectionError::removalBeforeTerminal(activationID, CompanionHostLifecycle::inactive)));
                   },
                   Lifecycle::cleanupFailed{{CompanionCleanupFailureKind::panelCleanup}}, true},
        FinishCase{"noHost", ClaimState::terminating, HostState::none,
                   [](const auto& activationID) {
                     return std::optional(Failure::hostCollection(CollectionError::hostMissing(activationID)));
                   },
                   Lifecycle::cleanupFailed{{CompanionCleanupFailureKind::panelCleanup}}, false},
        FinishCase{"activeClaim", ClaimState::active, HostState::stopped,
                   [](const auto& activationID) {
                     return std::optional(Failure::registry(refusedTransition(
                         activationID, Lifecycle::active{}, CompanionActivationTransition::markCleanupReady{})));
                   },
                   Lifecycle::active{}, true},
        FinishCase{"noClaim", ClaimState::missing, HostState::none,
                   [](const auto& activationID) {
                     return std::optional(Failure::registry(RegistryError::claimMissing(activationID)));
                   },
                   std::nullopt, false}),
    [](const ::testing::TestParamInfo<FinishCase>& tried) { return std::string(tried.param.name); });

struct RecordCase {
  std::string_view name;
  ClaimState state;
  // The lifecycle after; none: the refusal names the claim's lifecycle (or its absence).
  std::optional<Lifecycle> after;
};

std::ostream& operator<<(std::ostream& out, const RecordCase& recordCase) { return out << recordCase.name; }

class RecordCleanupFailureTest : public ::testing::TestWithParam<RecordCase>, public CleanupFixture {};

TEST_P(RecordCleanupFailureTest, RecordsOnlyOnATerminatingClaim) {
  const auto& recordCase = GetParam();
  prepare(recordCase.state);

  const auto recorded = await(controller_->recordCleanupFailure(activation(), CompanionCleanupFailureKind::hostMissing));

  if (recordCase.after) {
    EXPECT_TRUE(recorded);
    EXPECT_EQ(claimOfTheWindow()->lifecycle, *recordCase.after);
  } else if (recordCase.state == ClaimState::active) {
    EXPECT_EQ(recorded, std::unexpected(refusedTransition(activation(), Lifecycle::active{},
                                                          CompanionActivationTransition::recordCleanupFailure{})));
  } else {
    EXPECT_EQ(recorded, std::unexpected(RegistryError::claimMissing(activation())));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordCleanupFailureTest,
    ::testing::Values(RecordCase{"terminating", ClaimState::terminating,
                                 Lifecycle(Lifecycle::cleanupFailed{{CompanionCleanupFailureKind::hostMissing}})},
                      RecordCase{"active", ClaimState::active, std::nullopt},
                      RecordCase{"missing", ClaimState::missing, std::nullopt}),
    [](const ::testing::TestParamInfo<RecordCase>& tried) { return std::string(tried.param.name); });

}  // namespace
}  // namespace wayfern::companion_activation_cleanup_tests
