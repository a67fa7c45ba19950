#pragma once
// The one bounded line read of the initialize exchange on the child's standard output. It reads a
// byte at a time, so everything after the line feed stays in the pipe for the client attached next.
#include <cstdint>
#include <expected>
#include <stop_token>
#include <string>

#include "app/agent_runtime/process/lifecycle/vaded_app_server_failure.hpp"

namespace wayfern {

// Returns the line's bytes without its line feed. The deadline runs on the monotonic clock from the
// start of the call; a negative time-out counts as zero. Fails with handshakeTimedOut,
// standardOutputClosed (end of file, even inside a line), standardOutputReadFailed(errno),
// protocolFailure(lineByteLimitExceeded) once the line holds more than `maximumLineByteCount` bytes, or
// operationCancelled as soon as a stop is requested of `stop` (from any thread).
std::expected<std::string, VadedAppServerFailure> readLineWithDeadline(int descriptor,
                                                                      std::int64_t maximumLineByteCount,
                                                                      std::int32_t timeoutMilliseconds,
                                                                      std::stop_token stop = {});

}  // namespace wayfern
