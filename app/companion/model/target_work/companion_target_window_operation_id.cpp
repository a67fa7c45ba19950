#include "app/companion/model/target_work/companion_target_window_operation_id.hpp"

#include "foundation/json/json_record.hpp"

namespace wayfern {

FOUNDATION_JSON_RECORD_OUT_OF_LINE(CompanionTargetWindowOperationID, rawValue)

}  // namespace wayfern
