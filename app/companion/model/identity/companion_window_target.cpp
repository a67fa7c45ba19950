#include "app/companion/model/identity/companion_window_target.hpp"

namespace wayfern {

std::expected<CompanionWindowTarget, CompanionWindowTargetFailure> CompanionWindowTarget::fromSnapshot(
    const CompanionActivationContext& activationContext, const WindowSnapshot& snapshot) {
  if (snapshot.identity != activationContext.resolvedIdentity) {
    return std::unexpected(
        CompanionWindowTargetFailure::snapshotIdentityMismatch{activationContext.resolvedIdentity, snapshot.identity});
  }
  return CompanionWindowTarget(activationContext, WindowSnapshotToken::of(snapshot));
}

}  // namespace wayfern
