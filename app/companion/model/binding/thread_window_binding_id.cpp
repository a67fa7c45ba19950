#include "app/companion/model/binding/thread_window_binding_id.hpp"

#include "app/shared_values/uuid_identifiers.hpp"

namespace wayfern {

foundation::Json toJSON(const ThreadWindowBindingID& id) { return uuidRecordToJSON(id.rawValue); }

foundation::Decoded<ThreadWindowBindingID> fromJSON(const foundation::Json& json,
                                                    foundation::JsonTag<ThreadWindowBindingID>) {
  FOUNDATION_TRY(uuid, uuidRecordFromJSON(json));
  return ThreadWindowBindingID{uuid};
}

}  // namespace wayfern
