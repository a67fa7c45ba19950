#pragma once
// The revision of the stored settings: advanced by one with every accepted change.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>

#include "foundation/json/json_record.hpp"
#include "foundation/values/typed_id.hpp"

namespace wayfern {

class SettingsStoreFailure;

struct SettingsRevision : foundation::TypedID<SettingsRevision, std::uint64_t, foundation::IDOrder::ordered> {
  // The next revision; the largest value (18446744073709551615) has none and fails with
  // `revisionExhausted` rather than wrapping to an old revision.
  std::expected<SettingsRevision, SettingsStoreFailure> advanced() const;
};
FOUNDATION_JSON_RECORD(SettingsRevision, rawValue)

// {"rawValue": n}, never a bare number; the full unsigned 64-bit range reads and writes exactly.

}  // namespace wayfern

// The store failure carries revisions itself, so it can only be completed after them.
#include "app/shared_values/settings_store_failure.hpp"
