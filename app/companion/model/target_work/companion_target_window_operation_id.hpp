#pragma once
// One geometry operation on the target window, fresh for each; the acknowledgement names it back.
// Stored as {"rawValue": "<UUID text>"}.
#include <cstddef>
#include <functional>

#include "foundation/json/json_coding.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

struct CompanionTargetWindowOperationID {
  foundation::Uuid rawValue;

  static CompanionTargetWindowOperationID random() { return {foundation::Uuid::random()}; }
  friend bool operator==(const CompanionTargetWindowOperationID&, const CompanionTargetWindowOperationID&) = default;
};

foundation::Json toJSON(const CompanionTargetWindowOperationID& id);
foundation::Decoded<CompanionTargetWindowOperationID> fromJSON(const foundation::Json& json,
                                                               foundation::JsonTag<CompanionTargetWindowOperationID>);

}  // namespace wayfern

template <>
struct std::hash<wayfern::CompanionTargetWindowOperationID> {
  std::size_t operator()(const wayfern::CompanionTargetWindowOperationID& id) const noexcept {
    return std::hash<foundation::Uuid>{}(id.rawValue);
  }
};
