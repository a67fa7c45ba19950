#pragma once
// The companion's name for the thread-window binding it holds: the binding's own identifier, unchanged.
// Stored as {"bindingID": {"rawValue": "<UUID text>"}}.
#include <cstddef>
#include <functional>

#include "app/companion/model/binding/thread_window_binding_id.hpp"
#include "foundation/json/json_record.hpp"

namespace wayfern {

struct CompanionWindowBindingID {
  ThreadWindowBindingID bindingID;
  friend bool operator==(const CompanionWindowBindingID&, const CompanionWindowBindingID&) = default;
};
FOUNDATION_JSON_RECORD(CompanionWindowBindingID, bindingID)

}  // namespace wayfern

template <>
struct std::hash<wayfern::CompanionWindowBindingID> {
  std::size_t operator()(const wayfern::CompanionWindowBindingID& id) const noexcept {
    return std::hash<wayfern::ThreadWindowBindingID>{}(id.bindingID);
  }
};
