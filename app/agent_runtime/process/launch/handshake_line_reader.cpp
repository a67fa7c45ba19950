#include "app/agent_runtime/process/launch/handshake_line_reader.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>

#include "foundation/files/unique_descriptor.hpp"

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
                                                                      std::int32_t timeoutMilliseconds,
                                                                      std::stop_token stop) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max<std::int32_t>(timeoutMilliseconds, 0));
  // Readable once a stop is requested: it wakes the wait below.
  const foundation::UniqueDescriptor stopped(stop.stop_possible() ? ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK) : -1);
  if (stop.stop_possible() && !stopped.isOpen()) {
    return std::unexpected(VadedAppServerFailure::standardOutputReadFailed(errno));
  }
  const std::stop_callback onStop(stop, [&stopped] {
    const std::uint64_t one = 1;
    while (::write(stopped.get(), &one, sizeof one) < 0 && errno == EINTR) {
    }
  });
  std::string line;
  for (;;) {
    if (stop.stop_requested()) return std::unexpected(VadedAppServerFailure::operationCancelled());
    const auto now = Clock::now();
    if (now >= deadline) return std::unexpected(VadedAppServerFailure::handshakeTimedOut());

    pollfd watched[] = {{descriptor, POLLIN | POLLHUP, 0}, {stopped.get(), POLLIN, 0}};
    const int ready = ::poll(watched, stopped.isOpen() ? 2 : 1, pollTimeoutMilliseconds(deadline - now));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(VadedAppServerFailure::standardOutputReadFailed(errno));
    }
    if (ready == 0) return std::unexpected(VadedAppServerFailure::handshakeTimedOut());
    if (watched[0].revents == 0) continue;  // the stop, seen at the top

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
