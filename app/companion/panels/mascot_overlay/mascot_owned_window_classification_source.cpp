#include "app/companion/panels/mascot_overlay/mascot_owned_window_classification_source.hpp"

namespace wayfern {

std::expected<std::optional<MascotOwnedAttachedSurfaceKind>, MascotOwnedWindowClassificationUnavailability>
MacOSMascotOwnedWindowClassificationSource::classify(WindowIdentity identity) {
  using Unavailability = MascotOwnedWindowClassificationUnavailability;
  if (identity.processID != processID_) {
    return std::unexpected(Unavailability::processMismatch{processID_, identity.processID});
  }
  if (!ownWindows_.windowWithNumber(identity.windowID)) {
    return std::unexpected(Unavailability::windowNotRegistered{identity});
  }
  const auto kind = registry_.kindOf(identity.windowID);
  if (!kind) return std::nullopt;
  switch (*kind) {
    case OwnedPanelKind::companion:
      return MascotOwnedAttachedSurfaceKind::companion;
    case OwnedPanelKind::mascotOverlay:
      return MascotOwnedAttachedSurfaceKind::mascotOverlay;
  }
  return std::nullopt;
}

}  // namespace wayfern
