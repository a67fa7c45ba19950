#pragma once
// One activation of a companion panel, stored as {"rawValue": "<UUID text>"}.
#include <cstddef>
#include <functional>

#include "foundation/json/json_coding.hpp"
#include "foundation/text/uuid.hpp"
#include "foundation/values/typed_id.hpp"

namespace wayfern {

struct CompanionActivationID : foundation::TypedID<CompanionActivationID, foundation::Uuid> {};

foundation::Json toJSON(const CompanionActivationID& id);
foundation::Decoded<CompanionActivationID> fromJSON(const foundation::Json& json,
                                                    foundation::JsonTag<CompanionActivationID>);

}  // namespace wayfern
