#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/companion/activation/testing/activation_fixture.hpp"
#include "app/companion/registry/testing/registry_test_samples.hpp"

namespace wayfern::companion_activation_cleanup_tests {
namespace {

using namespace companion_registry_samples;
using companion_activation_testing::ActivationFixture;
using Failure = CompanionActivationControllerFailure;
using RegistryError = CompanionActivationRegistryError;
using Lifecycle = CompanionActivationClaimLifecycle;

const WindowIdentity kWindow = window(4201);
const Lifecycle kTerminating = Lifecycle::terminating{CompanionActivationTerminationReason::userClosed{}};

enum class ClaimState { missing, active, terminating };

class CleanupFixture : public ActivationFixture {
 public:
  void prepare(ClaimState state) {
    if (state == ClaimState::missing) return;
    ASSERT_TRUE(await(registry_.reserve(reservation(1, kWindow))));
    ASSERT_TRUE(await(registry_.commitActive(activation(1))));
    if (state == ClaimState::terminating) {
      ASSERT_TRUE(await(registry_.beginTermination(activation(1), CompanionActivationTerminationReason::userClosed{})));
    }
  }
  std::optional<CompanionActivationClaim> claimOfTheWindow() { return await(registry_.claimForWindow(kWindow)).value(); }
};

RegistryError refusedTransition(Lifecycle lifecycle, CompanionActivationTransition requested) {
  return RegistryError::invalidTransition(activation(1), std::move(lifecycle), std::move(requested));
}

struct FinishCase {
  std::string_view name;
  ClaimState state;
  std::optional<CompanionHostRemovalError> hostRefusal;
  std::optional<Failure> failure;
  std::optional<Lifecycle> lifecycleAfter;  // none: the claim has left the registry
  bool hostAsked;
};

std::ostream& operator<<(std::ostream& out, const FinishCase& finishCase) { return out << finishCase.name; }

class FinishTerminatedActivationTest : public ::testing::TestWithParam<FinishCase>, public CleanupFixture {};

TEST_P(FinishTerminatedActivationTest, RemovesTheHostAndTheClaimOrKeepsTheWindowHeldWithTheCause) {
  const auto& finishCase = GetParam();
  prepare(finishCase.state);
  hosts_.refusal = finishCase.hostRefusal;

  const auto finished = await(controller_.finishTerminatedActivation(activation(1)));

  if (finishCase.failure) {
    EXPECT_EQ(finished, std::unexpected(*finishCase.failure));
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
  EXPECT_EQ(hosts_.removed, finishCase.hostAsked ? std::vector{activation(1)} : std::vector<CompanionActivationID>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FinishTerminatedActivationTest,
    ::testing::Values(
        FinishCase{"terminatingHostRemoved", ClaimState::terminating, std::nullopt, std::nullopt, std::nullopt, true},
        FinishCase{"hostStillRunning", ClaimState::terminating,
                   CompanionHostRemovalError::removalBeforeTerminal(activation(1)),
                   Failure::hostCollection(CompanionHostRemovalError::removalBeforeTerminal(activation(1))),
                   Lifecycle::cleanupFailed{{CompanionCleanupFailureKind::panelCleanup}}, true},
        FinishCase{"activeClaim", ClaimState::active, std::nullopt,
                   Failure::registry(refusedTransition(Lifecycle::active{},
                                                       CompanionActivationTransition::markCleanupReady{})),
                   Lifecycle::active{}, false},
        FinishCase{"noClaim", ClaimState::missing, std::nullopt,
                   Failure::registry(RegistryError::claimMissing(activation(1))), std::nullopt, false}),
    [](const ::testing::TestParamInfo<FinishCase>& tried) { return std::string(tried.param.name); });

struct RecordCase {
  std::string_view name;
  ClaimState state;
  CompanionActivationRegistryResult<Lifecycle> outcome;  // the lifecycle after, or the refusal
};

std::ostream& operator<<(std::ostream& out, const RecordCase& recordCase) { return out << recordCase.name; }

class RecordCleanupFailureTest : public ::testing::TestWithParam<RecordCase>, public CleanupFixture {};

TEST_P(RecordCleanupFailureTest, RecordsOnlyOnATerminatingClaim) {
  const auto& recordCase = GetParam();
  prepare(recordCase.state);

  const auto recorded = await(controller_.recordCleanupFailure(activation(1), CompanionCleanupFailureKind::hostMissing));

  if (!recordCase.outcome) {
    EXPECT_EQ(recorded, std::unexpected(recordCase.outcome.error()));
    return;
  }
  EXPECT_TRUE(recorded);
  EXPECT_EQ(claimOfTheWindow()->lifecycle, *recordCase.outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordCleanupFailureTest,
    ::testing::Values(
        RecordCase{"terminating", ClaimState::terminating,
                   Lifecycle(Lifecycle::cleanupFailed{{CompanionCleanupFailureKind::hostMissing}})},
        RecordCase{"active", ClaimState::active,
                   std::unexpected(refusedTransition(Lifecycle::active{},
                                                     CompanionActivationTransition::recordCleanupFailure{}))},
        RecordCase{"missing", ClaimState::missing, std::unexpected(RegistryError::claimMissing(activation(1)))}),
    [](const ::testing::TestParamInfo<RecordCase>& tried) { return std::string(tried.param.name); });

}  // namespace
}  // namespace wayfern::companion_activation_cleanup_tests
