#include "app/companion/model/presentation/companion_presentation_target_progression.hpp"

namespace wayfern {

std::expected<void, CompanionPresentationTargetProgressionFailure> checkCompanionTargetProgression(
    const CompanionWindowTarget& shown, const CompanionWindowTarget& incoming) {
  using Failure = CompanionPresentationTargetProgressionFailure;
  const WindowSnapshotToken& was = shown.snapshotToken;
  const WindowSnapshotToken& now = incoming.snapshotToken;
  if (incoming.targetContextID() != shown.targetContextID()) {
    return std::unexpected(Failure::contextChanged{shown.targetContextID(), incoming.targetContextID()});
  }
  if (now.identity != was.identity) return std::unexpected(Failure::identityChanged{was.identity, now.identity});
  if (now.observationID != was.observationID) {
    return std::unexpected(Failure::observationChanged{was.observationID, now.observationID});
  }
  if (now.revision < was.revision) return std::unexpected(Failure::revisionDecreased{was.revision, now.revision});
  return {};
}

}  // namespace wayfern
