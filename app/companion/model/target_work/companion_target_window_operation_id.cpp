#include "app/companion/model/target_work/companion_target_window_operation_id.hpp"

#include "app/shared_values/uuid_identifiers.hpp"

namespace wayfern {

foundation::Json toJSON(const CompanionTargetWindowOperationID& id) { return uuidRecordToJSON(id.rawValue); }

foundation::Decoded<CompanionTargetWindowOperationID> fromJSON(const foundation::Json& json,
                                                               foundation::JsonTag<CompanionTargetWindowOperationID>) {
  FOUNDATION_TRY(uuid, uuidRecordFromJSON(json));
  return CompanionTargetWindowOperationID{uuid};
}

}  // namespace wayfern
