#include "app/companion/model/binding/window_instance_capture_scope_id.hpp"

#include "app/shared_values/uuid_identifiers.hpp"

namespace wayfern {

foundation::Json toJSON(const WindowInstanceCaptureScopeID& id) { return uuidRecordToJSON(id.rawValue); }

foundation::Decoded<WindowInstanceCaptureScopeID> fromJSON(const foundation::Json& json,
                                                           foundation::JsonTag<WindowInstanceCaptureScopeID>) {
  FOUNDATION_TRY(uuid, uuidRecordFromJSON(json));
  return WindowInstanceCaptureScopeID{uuid};
}

}  // namespace wayfern
