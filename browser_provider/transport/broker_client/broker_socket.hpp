#pragma once
// The provider's socket to the connection broker: the file rules its path must pass, the connect, the
// liveness probe before each request and the per-request receive time-out.
#include <chrono>
#include <expected>
#include <string_view>

#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider {

// A connected stream socket (close-on-exec) to `path`, with receive and send time-outs of 10 s:
// socketPathInvalid (path) when no socket address names the path or it is not a socket of this user with mode
// exactly 0600; socketOperationFailed "broker-socket", "broker-setsockopt" or "broker-connect" with the
// error number. On failure nothing stays open. Writes go through the frame writer, which never raises
// the broken-pipe signal, so no socket option is needed for that.
std::expected<int, BrowserProgramFailure> connectBrokerSocket(std::string_view path);

// A peek that does not wait: bytes waiting, or nothing yet, mean alive; the peer's close or an error
// means dead.
bool brokerSocketIsAlive(int descriptor);

// socketOperationFailed "broker-setsockopt" with the error number.
std::expected<void, BrowserProgramFailure> setBrokerReceiveTimeout(int descriptor, std::chrono::milliseconds timeout);

// Shuts `descriptor` down both ways and closes it.
void closeBrokerSocket(int descriptor);

}  // namespace browser_provider
