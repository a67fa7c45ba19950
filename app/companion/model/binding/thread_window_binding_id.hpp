#pragma once
// The permanent name of one thread-window binding, stored as {"rawValue": "<UUID text>"}.
#include <cstddef>
#include <functional>

#include "foundation/json/json_coding.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

struct ThreadWindowBindingID {
  foundation::Uuid rawValue;

  // Taken when a caller prepares the command that creates a binding.
  static ThreadWindowBindingID fresh() { return ThreadWindowBindingID{foundation::Uuid::random()}; }
  friend bool operator==(const ThreadWindowBindingID&, const ThreadWindowBindingID&) = default;
};

foundation::Json toJSON(const ThreadWindowBindingID& id);
foundation::Decoded<ThreadWindowBindingID> fromJSON(const foundation::Json& json,
                                                    foundation::JsonTag<ThreadWindowBindingID>);

}  // namespace wayfern

template <>
struct std::hash<wayfern::ThreadWindowBindingID> {
  std::size_t operator()(const wayfern::ThreadWindowBindingID& id) const noexcept {
    return std::hash<foundation::Uuid>{}(id.rawValue);
  }
};
