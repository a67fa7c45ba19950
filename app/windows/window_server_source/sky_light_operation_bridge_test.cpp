// The space-operation bridge over the simulated desktop: every status and payload of the guarded calls
// becomes the value or the typed failure of its capability.
#include "app/windows/window_server_source/sky_light_operation_bridge.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "app/windows/window_server_source/testing/window_server_source_fixture.hpp"

namespace wayfern {
namespace {

using Capability = WindowManagementSystemCapability;
using BridgeFailure = WindowSystemSemanticSnapshotFailure;
using BridgePlain = WindowSystemSemanticSnapshotFailure::Plain;
using SpaceCall = platform::SimulatedDesktopOperation;

class SkyLightOperationBridgeTest : public ::testing::Test {
 protected:
  SkyLightOperationBridgeTest() { desktop->addWindow(testing::simulatedWindow({812, 4410}, {0, 0, 100, 100}, {7})); }
  std::shared_ptr<platform::SimulatedDesktop> desktop = std::make_shared<platform::SimulatedDesktop>();
  SkyLightOperationBridge bridge{desktop};
};

TEST_F(SkyLightOperationBridgeTest, WithoutTheFacilityEveryOperationNamesItsCapability) {
  const SkyLightOperationBridge missing(nullptr);
  EXPECT_EQ(missing.copySpaces(812).error(), BridgeFailure(BridgeFailure::capabilityUnavailable{Capability::windowSpaceMembership}));
  EXPECT_EQ(missing.spaceTransform(7).error(),
            BridgeFailure(BridgeFailure::capabilityUnavailable{Capability::desktopSpaceTransition}));
  EXPECT_EQ(missing.spaceType(7).error(),
            BridgeFailure(BridgeFailure::capabilityUnavailable{Capability::windowFullscreenClassification}));
}

TEST_F(SkyLightOperationBridgeTest, GuardedStatusesBecomeTheirFailures) {
  struct BridgeStatusCase {
    std::int64_t status;
    BridgeFailure expected;
  };
  const std::vector<BridgeStatusCase> cases = {
      {1, BridgeFailure::capabilityUnavailable{Capability::windowSpaceMembership}},
      {2, BridgeFailure::capabilityContractMismatch{Capability::windowSpaceMembership}},
      {3, BridgeFailure::capabilityInvocationFailed{Capability::windowSpaceMembership}},
      // Made, but with no result.
      {0, BridgeFailure(BridgePlain::spaceMembershipQueryUnavailable)},
  };
  for (const auto& testCase : cases) {
    desktop->failNextCalls(SpaceCall::copySpaces, testCase.status);
    EXPECT_EQ(bridge.copySpaces(812).error(), testCase.expected) << testCase.status;
  }
  desktop->throwOnNextCall(SpaceCall::spaceType);
  EXPECT_EQ(bridge.spaceType(7).error(),
            BridgeFailure(BridgeFailure::capabilityInvocationFailed{Capability::windowFullscreenClassification}));
}

TEST_F(SkyLightOperationBridgeTest, SpaceNumbersMustAllBeNonZero) {
  EXPECT_EQ(*bridge.copySpaces(812), (std::vector<std::uint64_t>{7}));
  desktop->setWindowSpaces(812, {});
  EXPECT_EQ(*bridge.copySpaces(812), std::vector<std::uint64_t>{});
  desktop->setWindowSpaces(812, {7, 0});
  EXPECT_EQ(bridge.copySpaces(812).error(), BridgeFailure(BridgePlain::spaceMembershipPayloadInvalid));
}

TEST_F(SkyLightOperationBridgeTest, SpaceTypesAndTransformsReadAsTheirValues) {
  struct SpaceTypeCase {
    std::int32_t type;
    SemanticQueryResult<WindowFullscreen> expected;
  };
  const std::vector<SpaceTypeCase> types = {
      {0, WindowFullscreen::windowed},
      {4, WindowFullscreen::fullscreen},
      {2, std::unexpected(BridgeFailure(BridgePlain::unrecognizedWindowSpaceClassification))},
      {-1, std::unexpected(BridgeFailure(BridgePlain::windowFullscreenClassificationQueryFailed))},
  };
  for (const auto& testCase : types) {
    desktop->setSpace(7, {testCase.type, platform::SpaceTransform::identity()});
    EXPECT_EQ(bridge.spaceType(7), testCase.expected) << testCase.type;
  }
  EXPECT_EQ(bridge.spaceType(99).error(), BridgeFailure(BridgePlain::windowFullscreenClassificationQueryUnavailable));

  desktop->setSpace(7, {0, platform::SpaceTransform::identity()});
  EXPECT_EQ(*bridge.spaceTransform(7), platform::SpaceTransform::identity());
  desktop->setSpace(7, {0, {1, 0, 0, 1, 0, std::numeric_limits<double>::infinity()}});
  EXPECT_EQ(bridge.spaceTransform(7).error(), BridgeFailure(BridgePlain::desktopSpaceTransitionPayloadInvalid));
  EXPECT_EQ(bridge.spaceTransform(99).error(), BridgeFailure(BridgePlain::desktopSpaceTransitionQueryUnavailable));
}

}  // namespace
}  // namespace wayfern
