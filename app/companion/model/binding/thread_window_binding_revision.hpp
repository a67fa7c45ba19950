#pragma once
// The number of committed changes of one binding, stored as {"rawValue": n}. Writers of the store
// compare it for equality only; it stops at its maximum instead of wrapping to an old revision.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>

#include "foundation/json/json_record.hpp"
#include "foundation/values/typed_id.hpp"

namespace wayfern {

struct ThreadWindowBindingRevision : foundation::TypedID<ThreadWindowBindingRevision, std::uint64_t> {
  static constexpr std::uint64_t kMaximum = std::numeric_limits<std::uint64_t>::max();

  // Every created binding starts here.
  static constexpr ThreadWindowBindingRevision initial() { return ThreadWindowBindingRevision{0}; }
  // The revision after this one; the maximum has none.
  constexpr std::optional<ThreadWindowBindingRevision> next() const {
    if (rawValue == kMaximum) return std::nullopt;
    return ThreadWindowBindingRevision{rawValue + 1};
  }
};
FOUNDATION_JSON_RECORD(ThreadWindowBindingRevision, rawValue)

}  // namespace wayfern
