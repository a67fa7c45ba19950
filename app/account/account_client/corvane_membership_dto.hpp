#pragma once
// The account service's membership record: every member required, copied unchanged.
#include <cstdint>
#include <string>

#include "app/shared_values/account/corvane_membership.hpp"
#include "foundation/json/json_coding.hpp"

namespace wayfern {

struct CorvaneMembershipDTO {
  CorvaneMembership membership;
};
foundation::Decoded<CorvaneMembershipDTO> fromJSON(const foundation::Json& json,
                                                   foundation::JsonTag<CorvaneMembershipDTO>);

}  // namespace wayfern
