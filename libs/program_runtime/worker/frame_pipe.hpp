#pragma once
// The worker's side of its two pipes: blocking exact-size reads of one frame from standard input, one
// whole frame written to standard output, and the wait for input with a deadline.
#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace program_runtime {

enum class FrameReadFailure {
  truncated,     // the input ended inside a frame
  invalidLength, // 0 or above 16 MiB
  readFailed,
};

// The next frame's body; nothing when the input ends exactly at a frame boundary.
std::expected<std::optional<std::string>, FrameReadFailure> readFrameBody(int descriptor);

// The body's length header and the body in one gathering write (retried where the pipe takes less, or
// the write is interrupted); false when the pipe fails. The body must be 1 byte to 16 MiB long.
bool writeFrame(int descriptor, std::string_view body);

enum class InputWait { readable, timedOut, interrupted, failed };
// Nothing for `timeout` waits without bound. End of input and a hang-up count as readable.
InputWait waitForInput(int descriptor, std::optional<std::chrono::milliseconds> timeout);

}  // namespace program_runtime
