#include "app/companion/model/binding/window_instance_capture_scope_id.hpp"

#include "foundation/json/json_record.hpp"

namespace wayfern {

FOUNDATION_JSON_RECORD_OUT_OF_LINE(WindowInstanceCaptureScopeID, rawValue)

}  // namespace wayfern
