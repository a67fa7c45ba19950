#pragma once
// One capture scope: a window identity names one window instance only within the scope it was
// captured in. The companion runtime takes a fresh one per run. Stored as {"rawValue": "<UUID text>"}.
#include <cstddef>
#include <functional>

#include "foundation/json/json_coding.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

struct WindowInstanceCaptureScopeID {
  foundation::Uuid rawValue;

  static WindowInstanceCaptureScopeID fresh() { return WindowInstanceCaptureScopeID{foundation::Uuid::random()}; }
  friend bool operator==(const WindowInstanceCaptureScopeID&, const WindowInstanceCaptureScopeID&) = default;
};

foundation::Json toJSON(const WindowInstanceCaptureScopeID& id);
foundation::Decoded<WindowInstanceCaptureScopeID> fromJSON(const foundation::Json& json,
                                                           foundation::JsonTag<WindowInstanceCaptureScopeID>);

}  // namespace wayfern

template <>
struct std::hash<wayfern::WindowInstanceCaptureScopeID> {
  std::size_t operator()(const wayfern::WindowInstanceCaptureScopeID& id) const noexcept {
    return std::hash<foundation::Uuid>{}(id.rawValue);
  }
};
