#include "app/agent_runtime/process/launch/handshake_line_reader.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>

namespace wayfern {
namespace {

using Clock = std::chrono::steady_clock;

// The remaining time rounded down to whole milliseconds plus one, so that the wait never ends just
// before the deadline and spins once more for nothing.
int pollTimeoutMilliseconds(Clock::duration remaining) {
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(remaining).count() + 1;
  return static_cast<int>(std::min<std::int64_t>(milliseconds, INT_MAX));
}

}  // namespace

std::expected<std::string, VadedAppServerFailure> readLineWithDeadline(int descriptor,
                                                                      std::int64_t maximumLineByteCount,
                                                                      std::int32_t timeoutMilliseconds) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max<std::int32_t>(timeoutMilliseconds, 0));
  std::string line;
  for (;;) {
    const auto now = Clock::now();
    if (now >= deadline) return std::unexpected(VadedAppServerFailure::handshakeTimedOut());

    pollfd watched{descriptor, POLLIN | POLLHUP, 0};
    const int ready = ::poll(&watched, 1, pollTimeoutMilliseconds(deadline - now));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(VadedAppServerFailure::standardOutputReadFailed(errno));
    }
    if (ready == 0) return std::unexpected(VadedAppServerFailure::handshakeTimedOut());

    char byte = 0;
    const ssize_t count = ::read(descriptor, &byte, 1);
    if (count < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(VadedAppServerFailure::standardOutputReadFailed(errno));
    }
    if (count == 0) return std::unexpected(VadedAppServerFailure::standardOutputClosed());
    if (byte == '\n') return line;

    line.push_back(byte);
    const auto length = static_cast<std::int64_t>(line.size());
    if (length > maximumLineByteCount) {
      return std::unexpected(VadedAppServerFailure::protocolFailure(
          VadedProtocolFailure::lineByteLimitExceeded(maximumLineByteCount, length)));
    }
  }
}

}  // namespace wayfern
