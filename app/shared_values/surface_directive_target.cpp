#include "app/shared_values/surface_directive_target.hpp"

namespace wayfern {

foundation::Json toJSON(const SurfaceTargetContextID& id) {
  return foundation::JsonObjectWriter().set("ownerID", id.ownerID).set("activationID", id.activationID).done();
}

foundation::Decoded<SurfaceTargetContextID> fromJSON(const foundation::Json& json,
                                                     foundation::JsonTag<SurfaceTargetContextID>) {
  FOUNDATION_TRY(reader, foundation::JsonObjectReader::of(json));
  FOUNDATION_TRY(ownerID, reader.required<foundation::Uuid>("ownerID"));
  FOUNDATION_TRY(activationID, reader.required<foundation::Uuid>("activationID"));
  return SurfaceTargetContextID{ownerID, activationID};
}

}  // namespace wayfern
