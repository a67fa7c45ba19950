#pragma once
// GuardedResult: the outcome of a call into an optional window-server facility, which never fails the
// caller: a status word and, when the call was made, its result (which may itself be empty).
//
// On X11: `facilityMissing` is no display connection, an extension or EWMH hint the server or window
// manager lacks; `refused` is an argument missing or a property of another type or format than
// expected; `exceptionCaught` is an X protocol error (a window gone between two requests, for one)
// or a call that ran past its deadline.
#include <cstdint>
#include <optional>
#include <utility>

#include "foundation/text/case_name.hpp"

namespace platform {

// The cases keep the status words 0 to 3 in this order.
FOUNDATION_NAMED_ENUM(GuardedCallStatus, made, facilityMissing, refused, exceptionCaught)

constexpr std::int64_t statusWord(GuardedCallStatus status) { return static_cast<std::int64_t>(status); }

template <typename T>
struct GuardedResult {
  GuardedCallStatus status = GuardedCallStatus::made;
  std::optional<T> payload;

  static GuardedResult made(std::optional<T> value) { return GuardedResult{GuardedCallStatus::made, std::move(value)}; }
  static GuardedResult failed(GuardedCallStatus status) { return GuardedResult{status, std::nullopt}; }

  friend bool operator==(const GuardedResult&, const GuardedResult&) = default;
};

}  // namespace platform
