#pragma once
// The number of committed changes of one binding, stored as {"rawValue": n}. Writers of the store
// compare it for equality only; it stops at its maximum instead of wrapping to an old revision.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>

#include "foundation/json/json_record.hpp"

namespace wayfern {

struct ThreadWindowBindingRevision {
  static constexpr std::uint64_t kMaximum = std::numeric_limits<std::uint64_t>::max();

  std::uint64_t rawValue = 0;

  // Every created binding starts here.
  static constexpr ThreadWindowBindingRevision initial() { return ThreadWindowBindingRevision{0}; }
  // The revision after this one; the maximum has none.
  constexpr std::optional<ThreadWindowBindingRevision> next() const {
    if (rawValue == kMaximum) return std::nullopt;
    return ThreadWindowBindingRevision{rawValue + 1};
  }
  friend bool operator==(const ThreadWindowBindingRevision&, const ThreadWindowBindingRevision&) = default;
};
FOUNDATION_JSON_RECORD(ThreadWindowBindingRevision, rawValue)

}  // namespace wayfern

template <>
struct std::hash<wayfern::ThreadWindowBindingRevision> {
  std::size_t operator()(const wayfern::ThreadWindowBindingRevision& revision) const noexcept {
    return std::hash<std::uint64_t>{}(revision.rawValue);
  }
};
