#pragma once
// One activation of a companion panel, stored as {"rawValue": "<UUID text>"}.
#include <cstddef>
#include <functional>

#include "foundation/json/json_coding.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

struct CompanionActivationID {
  foundation::Uuid rawValue;
  friend bool operator==(const CompanionActivationID&, const CompanionActivationID&) = default;
};

foundation::Json toJSON(const CompanionActivationID& id);
foundation::Decoded<CompanionActivationID> fromJSON(const foundation::Json& json,
                                                    foundation::JsonTag<CompanionActivationID>);

}  // namespace wayfern

template <>
struct std::hash<wayfern::CompanionActivationID> {
  std::size_t operator()(const wayfern::CompanionActivationID& id) const noexcept {
    return std::hash<foundation::Uuid>{}(id.rawValue);
  }
};
