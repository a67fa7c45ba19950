#pragma once
// Reading what a child has written to one of its pipes so far, without waiting and within a limit.
#include <cstddef>
#include <string>
#include <variant>

namespace wayfern {

struct PreflightPipeDrainOutcome {
  struct Drained {  // nothing more for now, or the pipe's end
    friend bool operator==(const Drained&, const Drained&) = default;
  };
  struct LimitExceeded {  // the next chunk would have taken the buffer past its limit; it was not kept
    friend bool operator==(const LimitExceeded&, const LimitExceeded&) = default;
  };
  struct ReadFailed {
    int errorNumber;
    friend bool operator==(const ReadFailed&, const ReadFailed&) = default;
  };

  std::variant<Drained, LimitExceeded, ReadFailed> value;

  bool drained() const { return std::holds_alternative<Drained>(value); }
  friend bool operator==(const PreflightPipeDrainOutcome&, const PreflightPipeDrainOutcome&) = default;
};

// Reads `descriptor` (non-blocking) in 4,096-byte chunks, appending to `buffer`, until it would block
// or ends; `buffer` never grows past `limit` bytes.
PreflightPipeDrainOutcome drainPreflightPipe(int descriptor, std::string& buffer, std::size_t limit);

}  // namespace wayfern
