#pragma once
// The permanent name of one thread-window binding, stored as {"rawValue": "<UUID text>"}.
#include <cstddef>
#include <functional>

#include "foundation/json/json_coding.hpp"
#include "foundation/text/uuid.hpp"
#include "foundation/values/typed_id.hpp"

namespace wayfern {

struct ThreadWindowBindingID : foundation::TypedID<ThreadWindowBindingID, foundation::Uuid> {
  // Taken when a caller prepares the command that creates a binding.
  static ThreadWindowBindingID fresh() { return ThreadWindowBindingID{foundation::Uuid::random()}; }
};

foundation::Json toJSON(const ThreadWindowBindingID& id);
foundation::Decoded<ThreadWindowBindingID> fromJSON(const foundation::Json& json,
                                                    foundation::JsonTag<ThreadWindowBindingID>);

}  // namespace wayfern
