#pragma once
// The number of credential changes in one run of the application. It starts at 0 (the credential
// found in the keychain at launch, if any) and is not persisted. It never wraps.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>

#include "foundation/values/typed_id.hpp"

namespace wayfern {

struct CorvaneCredentialEpoch : foundation::TypedID<CorvaneCredentialEpoch, std::uint64_t, foundation::IDOrder::ordered> {
  // The epoch one change later; nothing once the epoch is at its maximum.
  std::optional<CorvaneCredentialEpoch> advanced() const {
    if (rawValue == std::numeric_limits<std::uint64_t>::max()) return std::nullopt;
    return CorvaneCredentialEpoch{rawValue + 1};
  }
};

}  // namespace wayfern
