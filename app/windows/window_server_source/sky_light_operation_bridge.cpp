#include "app/windows/window_server_source/sky_light_operation_bridge.hpp"

#include <cmath>

#include "platform/desktop/guarded_window_server_calls.hpp"

namespace wayfern {
namespace {

using Capability = WindowManagementSystemCapability;
using SemanticFailure = WindowSystemSemanticSnapshotFailure;
using PlainFailure = WindowSystemSemanticSnapshotFailure::Plain;

// The payload of a call that was made and answered; otherwise the failure its status means.
template <class T>
SemanticQueryResult<T> guardedPayload(platform::GuardedResult<T> result, Capability capability,
                                      PlainFailure queryUnavailable) {
  switch (result.status) {
    case platform::GuardedCallStatus::made:
      if (!result.payload) return std::unexpected(SemanticFailure(queryUnavailable));
      return std::move(*result.payload);
    case platform::GuardedCallStatus::facilityMissing:
      return std::unexpected(SemanticFailure::capabilityUnavailable{capability});
    case platform::GuardedCallStatus::refused:
      return std::unexpected(SemanticFailure::capabilityContractMismatch{capability});
    case platform::GuardedCallStatus::exceptionCaught:
      return std::unexpected(SemanticFailure::capabilityInvocationFailed{capability});
  }
  return std::unexpected(SemanticFailure::capabilityInvocationStatusUnknown{capability});
}

}  // namespace

SemanticQueryResult<std::vector<std::uint64_t>> SkyLightOperationBridge::copySpaces(std::uint32_t windowID) const {
  auto spaces = guardedPayload(platform::invokeCopySpaces(operations_.get(), windowID),
                               Capability::windowSpaceMembership, PlainFailure::spaceMembershipQueryUnavailable);
  if (!spaces) return spaces;
  for (const std::uint64_t space : *spaces) {
    if (space == 0) return std::unexpected(SemanticFailure(PlainFailure::spaceMembershipPayloadInvalid));
  }
  return spaces;
}

SemanticQueryResult<platform::SpaceTransform> SkyLightOperationBridge::spaceTransform(std::uint64_t spaceID) const {
  auto transform = guardedPayload(platform::invokeSpaceTransform(operations_.get(), spaceID),
                                  Capability::desktopSpaceTransition,
                                  PlainFailure::desktopSpaceTransitionQueryUnavailable);
  if (!transform) return transform;
  for (const double component : {transform->a, transform->b, transform->c, transform->d, transform->tx, transform->ty}) {
    if (!std::isfinite(component)) {
      return std::unexpected(SemanticFailure(PlainFailure::desktopSpaceTransitionPayloadInvalid));
    }
  }
  return transform;
}

SemanticQueryResult<WindowFullscreen> SkyLightOperationBridge::spaceType(std::uint64_t spaceID) const {
  const auto type = guardedPayload(platform::invokeSpaceType(operations_.get(), spaceID),
                                   Capability::windowFullscreenClassification,
                                   PlainFailure::windowFullscreenClassificationQueryUnavailable);
  if (!type) return std::unexpected(type.error());
  if (*type < 0) return std::unexpected(SemanticFailure(PlainFailure::windowFullscreenClassificationQueryFailed));
  if (*type == platform::kWindowedSpaceType) return WindowFullscreen::windowed;
  if (*type == platform::kFullscreenSpaceType) return WindowFullscreen::fullscreen;
  return std::unexpected(SemanticFailure(PlainFailure::unrecognizedWindowSpaceClassification));
}

}  // namespace wayfern
