#pragma once
// One capture scope: a window identity names one window instance only within the scope it was
// captured in. The companion runtime takes a fresh one per run. Stored as {"rawValue": "<UUID text>"}.
#include <cstddef>
#include <functional>

#include "foundation/json/json_coding.hpp"
#include "foundation/text/uuid.hpp"
#include "foundation/values/typed_id.hpp"

namespace wayfern {

struct WindowInstanceCaptureScopeID : foundation::TypedID<WindowInstanceCaptureScopeID, foundation::Uuid> {
  static WindowInstanceCaptureScopeID fresh() { return WindowInstanceCaptureScopeID{foundation::Uuid::random()}; }
};

foundation::Json toJSON(const WindowInstanceCaptureScopeID& id);
foundation::Decoded<WindowInstanceCaptureScopeID> fromJSON(const foundation::Json& json,
                                                           foundation::JsonTag<WindowInstanceCaptureScopeID>);

}  // namespace wayfern
