#pragma once
// The number of credential changes in one run of the application. It starts at 0 (the credential
// found in the keychain at launch, if any) and is not persisted. It never wraps.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>

namespace wayfern {

struct CorvaneCredentialEpoch {
  std::uint64_t rawValue = 0;

  // The epoch one change later; nothing once the epoch is at its maximum.
  std::optional<CorvaneCredentialEpoch> advanced() const {
    if (rawValue == std::numeric_limits<std::uint64_t>::max()) return std::nullopt;
    return CorvaneCredentialEpoch{rawValue + 1};
  }

  friend auto operator<=>(const CorvaneCredentialEpoch&, const CorvaneCredentialEpoch&) = default;
};

}  // namespace wayfern

template <>
struct std::hash<wayfern::CorvaneCredentialEpoch> {
  std::size_t operator()(const wayfern::CorvaneCredentialEpoch& epoch) const noexcept {
    return std::hash<std::uint64_t>{}(epoch.rawValue);
  }
};
