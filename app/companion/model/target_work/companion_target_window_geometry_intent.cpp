#include "app/companion/model/target_work/companion_target_window_geometry_intent.hpp"

#include "foundation/json/tagged_variant.hpp"

namespace wayfern {

foundation::Json toJSON(CompanionTargetWindowGeometryIntent intent) { return foundation::payloadlessCase(intent); }

foundation::Decoded<CompanionTargetWindowGeometryIntent> fromJSON(
    const foundation::Json& json, foundation::JsonTag<CompanionTargetWindowGeometryIntent>) {
  return foundation::readPayloadlessCase<CompanionTargetWindowGeometryIntent>(json);
}

}  // namespace wayfern
