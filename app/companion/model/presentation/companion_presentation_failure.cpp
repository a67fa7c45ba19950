#include "app/companion/model/presentation/companion_presentation_failure.hpp"

namespace wayfern {

FOUNDATION_DEFINE_OUT_OF_LINE_VALUE_MEMBERS(CompanionFullscreenTileFailure, CompanionFullscreenTileFailure::Case);
FOUNDATION_DEFINE_OUT_OF_LINE_VALUE_MEMBERS(CompanionWindowOrderingFailure, CompanionWindowOrderingFailure::Case);
FOUNDATION_DEFINE_OUT_OF_LINE_VALUE_MEMBERS(CompanionPresentationFailure, CompanionPresentationFailure::Case);

}  // namespace wayfern
