#include "app/shared_values/surface_directive_target.hpp"

#include "foundation/json/json_record.hpp"

namespace wayfern {

FOUNDATION_JSON_RECORD_OUT_OF_LINE(SurfaceTargetContextID, ownerID, activationID)

}  // namespace wayfern
