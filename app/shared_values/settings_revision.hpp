#pragma once
// The revision of the stored settings: advanced by one with every accepted change.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>

#include "foundation/json/json_record.hpp"

namespace wayfern {

class SettingsStoreFailure;

struct SettingsRevision {
  std::uint64_t rawValue = 0;

  // The next revision; the largest value (18446744073709551615) has none and fails with
  // `revisionExhausted` rather than wrapping to an old revision.
  std::expected<SettingsRevision, SettingsStoreFailure> advanced() const;

  friend auto operator<=>(const SettingsRevision&, const SettingsRevision&) = default;
};
FOUNDATION_JSON_RECORD(SettingsRevision, rawValue)


// {"rawValue": n}, never a bare number; the full unsigned 64-bit range reads and writes exactly.

}  // namespace wayfern

template <>
struct std::hash<wayfern::SettingsRevision> {
  std::size_t operator()(const wayfern::SettingsRevision& revision) const noexcept {
    return std::hash<std::uint64_t>{}(revision.rawValue);
  }
};

// The store failure carries revisions itself, so it can only be completed after them.
#include "app/shared_values/settings_store_failure.hpp"
