#pragma once
// Which component of the target's frame one geometry operation may change, and which precondition holds:
// making room for the panel (reserve), putting the target back on close (restore), or following a drag of
// the panel (moveWindowGroup).
#include "foundation/json/json_coding.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(CompanionTargetWindowGeometryIntent, reserveWidth, reservePosition, restoreWidth,
                      restorePosition, moveWindowGroup);

// {"<case>": {}}. Reading ignores members naming no case, needs exactly one that does, and takes its
// object's members as they are.
foundation::Json toJSON(CompanionTargetWindowGeometryIntent intent);
foundation::Decoded<CompanionTargetWindowGeometryIntent> fromJSON(
    const foundation::Json& json, foundation::JsonTag<CompanionTargetWindowGeometryIntent>);

}  // namespace wayfern
