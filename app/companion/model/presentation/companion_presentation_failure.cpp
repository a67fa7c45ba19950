#include "app/companion/model/presentation/companion_presentation_failure.hpp"

namespace wayfern {

FOUNDATION_DEFINE_OUT_OF_LINE_VALUE_MEMBERS(CompanionFullscreenTileFailure, CompanionFullscreenTileFailure::Case);
FOUNDATION_DEFINE_OUT_OF_LINE_VALUE_MEMBERS(CompanionWindowOrderingFailure, CompanionWindowOrderingFailure::Case);
FOUNDATION_DEFINE_OUT_OF_LINE_VALUE_MEMBERS(CompanionPresentationFailure, CompanionPresentationFailure::Case);

bool presentationFoundTheTargetGone(const CompanionPresentationFailure& failure) {
  // The X protocol's error code for a window the server does not know.
  constexpr std::int32_t kBadWindow = 3;
  if (const auto* display = std::get_if<CompanionPresentationFailure::managedDisplay>(&failure.value)) {
    return std::holds_alternative<WindowManagedDisplayFailure::queryFailed>(display->failure.value);
  }
  const auto* ordering = std::get_if<CompanionPresentationFailure::windowOrdering>(&failure.value);
  if (ordering == nullptr) return false;
  if (std::holds_alternative<CompanionWindowOrderingFailure::targetMissing>(ordering->failure.value)) return true;
  const auto* rejected = std::get_if<CompanionWindowOrderingFailure::orderRejected>(&ordering->failure.value);
  return rejected != nullptr && rejected->code == kBadWindow;
}

bool presentationFoundTheTargetWindowed(const CompanionPresentationFailure& failure) {
  const auto* tile = std::get_if<CompanionPresentationFailure::fullscreenTile>(&failure.value);
  return tile != nullptr &&
         std::holds_alternative<CompanionFullscreenTileFailure::targetFullscreenSpaceUnavailable>(tile->failure.value);
}

}  // namespace wayfern
