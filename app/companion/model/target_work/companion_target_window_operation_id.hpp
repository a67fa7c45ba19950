#pragma once
// One geometry operation on the target window, fresh for each; the acknowledgement names it back.
// Stored as {"rawValue": "<UUID text>"}.
#include <cstddef>
#include <functional>

#include "foundation/json/json_coding.hpp"
#include "foundation/text/uuid.hpp"
#include "foundation/values/typed_id.hpp"

namespace wayfern {

struct CompanionTargetWindowOperationID : foundation::TypedID<CompanionTargetWindowOperationID, foundation::Uuid> {
  static CompanionTargetWindowOperationID random() { return {foundation::Uuid::random()}; }
};

foundation::Json toJSON(const CompanionTargetWindowOperationID& id);
foundation::Decoded<CompanionTargetWindowOperationID> fromJSON(const foundation::Json& json,
                                                               foundation::JsonTag<CompanionTargetWindowOperationID>);

}  // namespace wayfern
