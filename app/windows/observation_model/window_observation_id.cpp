#include "app/windows/observation_model/window_observation_id.hpp"

#include "foundation/json/json_record.hpp"

namespace wayfern {

FOUNDATION_JSON_RECORD_OUT_OF_LINE(WindowObservationID, rawValue)

}  // namespace wayfern
