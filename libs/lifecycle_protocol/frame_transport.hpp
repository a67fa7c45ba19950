#pragma once
// Newline-delimited JSON frames on a descriptor (a socket, standard input or output), each wait bounded
// by a deadline on the monotonic clock. The reader takes one byte per read call and never reads past a
// frame's line feed, so whatever follows stays in the descriptor for the next reader. Descriptors stay
// the caller's: nothing here opens or closes one.
//
// Failure codes: "pollFailed", "disconnectedOutcomeUnknown", "timeoutOutcomeUnknown" (waits), "cleanEOF",
// "emptyFrame", "frameLimit" (reader), "frameLimit", "writeOutcomeUnknown" (writer).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/json/json.hpp"
#include "libs/lifecycle_protocol/lifecycle_failure.hpp"

namespace lifecycle_protocol {

// A frame's text before its line feed is shorter than this; on the wire it takes at most this many bytes.
inline constexpr std::size_t kFrameLimit = 65'536;

// Nanoseconds on the monotonic clock; the all-ones value waits without limit.
using MonotonicDeadline = std::uint64_t;
inline constexpr MonotonicDeadline kNoDeadline = UINT64_MAX;

std::uint64_t monotonicNowNanoseconds();
// Now plus `timeoutMilliseconds` (not negative), taken when a step begins.
MonotonicDeadline deadlineAfterMilliseconds(std::int64_t timeoutMilliseconds);

// The poll events a wait asks for.
enum class DescriptorEvent : short { readable = 0x1, writable = 0x4 };

// Returns once the descriptor reports the event. An error, hang-up or closed descriptor without the event
// fails with "disconnectedOutcomeUnknown"; a deadline already passed fails at once, without a poll.
Result<void> waitForEvents(int descriptor, DescriptorEvent event, MonotonicDeadline deadline);

// The bytes of one frame, never empty. With `cleanEndAllowed`, an end of input before its first byte
// fails with "cleanEOF" (an orderly end), otherwise with "disconnectedOutcomeUnknown".
Result<std::string> readLifecycleFrame(int descriptor, MonotonicDeadline deadline, bool cleanEndAllowed);

// The frame as compact JSON and one line feed, written whole; nothing is written when its text reaches
// the frame limit.
Result<void> writeLifecycleFrame(const foundation::Json& frame, int descriptor, MonotonicDeadline deadline);

// Writes every byte, waiting for the descriptor before each write.
Result<void> writeAllLifecycleBytes(std::string_view bytes, int descriptor, MonotonicDeadline deadline);

}  // namespace lifecycle_protocol
