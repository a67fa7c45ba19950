#pragma once
// How far the companion may still make room beside its target: the first evaluation may shrink or move
// it, later ones only finish a move.
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(CompanionInitialGeometryStage, initial, remainingMove);

}  // namespace wayfern
