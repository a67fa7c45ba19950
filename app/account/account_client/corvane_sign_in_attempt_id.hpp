#pragma once
// Names one sign-in attempt. The account service makes a fresh random one for every sign-in it starts;
// the authenticator keys its attempts by it.
#include <cstddef>
#include <functional>

#include "foundation/text/uuid.hpp"
#include "foundation/values/typed_id.hpp"

namespace wayfern {

struct CorvaneSignInAttemptID : foundation::TypedID<CorvaneSignInAttemptID, foundation::Uuid> {};

}  // namespace wayfern
