#include "app/shared_values/companion_activation_id.hpp"

#include "foundation/json/json_record.hpp"

namespace wayfern {

FOUNDATION_JSON_RECORD_OUT_OF_LINE(CompanionActivationID, rawValue)

}  // namespace wayfern
