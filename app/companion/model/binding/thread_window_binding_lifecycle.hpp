#pragma once
// Whether a binding is still in force. `retired` is final: a retired binding stays stored but is
// never changed again. Stored as {"active": {}} or {"retired": {}}.
#include "foundation/json/json_coding.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(ThreadWindowBindingLifecycle, active, retired);

foundation::Json toJSON(ThreadWindowBindingLifecycle lifecycle);
foundation::Decoded<ThreadWindowBindingLifecycle> fromJSON(const foundation::Json& json,
                                                           foundation::JsonTag<ThreadWindowBindingLifecycle>);

}  // namespace wayfern
