#include "app/companion/model/binding/thread_window_binding_id.hpp"

#include "foundation/json/json_record.hpp"

namespace wayfern {

FOUNDATION_JSON_RECORD_OUT_OF_LINE(ThreadWindowBindingID, rawValue)

}  // namespace wayfern
