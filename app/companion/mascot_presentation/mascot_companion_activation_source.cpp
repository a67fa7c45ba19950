#include "app/companion/mascot_presentation/mascot_companion_activation_source.hpp"

namespace wayfern {

namespace {

using ActivationFailure = MascotCompanionActivationSourceFailure;

std::expected<MascotCompanionActivationSource, ActivationFailure> sourceOf(const MascotPresentationTarget& target,
                                                                 const WindowSnapshot& snapshot) {
  const WindowSnapshotToken actual = WindowSnapshotToken::of(snapshot);
  if (actual != target.snapshotToken)
    return std::unexpected(ActivationFailure::snapshotTokenMismatch{target.snapshotToken, actual});
  return MascotCompanionActivationSource{target, snapshot};
}

}  // namespace

std::expected<MascotCompanionActivationSource, ActivationFailure> makeCompanionActivationSource(
    const MascotConditionalVisibility& conditionalVisibility, const MascotSurfaceReading& surface) {
  if (std::holds_alternative<MascotConditionalVisibility::hidden>(conditionalVisibility.value)) {
    const auto* targeted = std::get_if<MascotPresentationState::targeted>(&surface.state.value);
    if (!targeted) return std::unexpected(ActivationFailure::conditionallyHiddenTargetMissing{surface.state.phase()});
    if (!surface.snapshot) return std::unexpected(ActivationFailure::conditionallyHiddenSnapshotMissing{});
    return sourceOf(targeted->target, *surface.snapshot);
  }
  const auto& directive = surface.directive;
  if (!directive || !directive->visibility.isVisible()) return std::unexpected(ActivationFailure::visibleDirectiveMissing{});
  if (!surface.directiveSnapshot) return std::unexpected(ActivationFailure::directiveSnapshotMissing{});
  return sourceOf(directive->target, *surface.directiveSnapshot);
}

}  // namespace wayfern
