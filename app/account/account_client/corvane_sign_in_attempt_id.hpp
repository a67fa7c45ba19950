#pragma once
// Names one sign-in attempt. The account service makes a fresh random one for every sign-in it starts;
// the authenticator keys its attempts by it.
#include <cstddef>
#include <functional>

#include "foundation/text/uuid.hpp"

namespace wayfern {

struct CorvaneSignInAttemptID {
  foundation::Uuid rawValue;
  friend bool operator==(const CorvaneSignInAttemptID&, const CorvaneSignInAttemptID&) = default;
};

}  // namespace wayfern

template <>
struct std::hash<wayfern::CorvaneSignInAttemptID> {
  std::size_t operator()(const wayfern::CorvaneSignInAttemptID& id) const noexcept {
    return std::hash<foundation::Uuid>{}(id.rawValue);
  }
};
