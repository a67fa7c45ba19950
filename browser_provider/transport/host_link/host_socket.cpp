#include "browser_provider/transport/host_link/host_socket.hpp"

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>

#include "foundation/files/unix_socket_address.hpp"

namespace browser_provider {
HostLinkClock::time_point cappedDeadline(const HostLinkDeadline& deadline, HostLinkClock::time_point now) {
  const auto cap = now + kHostConnectCap;
  return deadline && *deadline < cap ? *deadline : cap;
}

std::optional<double> secondsRemaining(HostLinkClock::time_point deadline, HostLinkClock::time_point now) {
  if (deadline <= now) return std::nullopt;
  return std::chrono::duration<double>(deadline - now).count();
}

int pollMilliseconds(double seconds) {
  const double milliseconds = std::ceil(seconds * 1000.0);
  if (milliseconds >= static_cast<double>(INT_MAX)) return INT_MAX;
  return std::max(1, static_cast<int>(milliseconds));
}

std::expected<void, BrowserProgramFailure> configureSocketTimeouts(int descriptor, double seconds) {
  seconds = std::max(seconds, kMinimumHostSocketTimeoutSeconds);
  double whole = 0;
  const double fraction = std::modf(seconds, &whole);
  const ::timeval value{.tv_sec = static_cast<time_t>(whole), .tv_usec = static_cast<suseconds_t>(fraction * 1'000'000)};
  if (::setsockopt(descriptor, SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value) != 0 ||
      ::setsockopt(descriptor, SOL_SOCKET, SO_SNDTIMEO, &value, sizeof value) != 0) {
    return std::unexpected(BrowserProgramFailure::socketOperationFailed("configure-timeout", errno));
  }
  return {};
}

std::expected<void, BrowserProgramFailure> configureSocketTimeoutsForDeadline(int descriptor,
                                                                              const HostLinkDeadline& deadline,
                                                                              std::string_view operation) {
  if (!deadline) return configureSocketTimeouts(descriptor, kDefaultHostSocketTimeoutSeconds);
  const auto remaining = secondsRemaining(*deadline, HostLinkClock::now());
  if (!remaining) return std::unexpected(BrowserProgramFailure::browserCommandDeadlineExceeded(std::string(operation)));
  return configureSocketTimeouts(descriptor, *remaining);
}

std::expected<void, BrowserProgramFailure> readFilling(
    int descriptor, char* bytes, std::size_t size, std::string_view readOperation,
    const std::function<std::expected<void, BrowserProgramFailure>()>& beforeEachRead) {
  std::size_t filled = 0;
  while (filled < size) {
    if (auto ready = beforeEachRead(); !ready) return ready;
    const ssize_t got = ::read(descriptor, bytes + filled, size - filled);
    if (got > 0) {
      filled += static_cast<std::size_t>(got);
    } else if (got == 0) {
      return std::unexpected(BrowserProgramFailure::bridgeDisconnected());
    } else if (errno != EINTR) {
      return std::unexpected(BrowserProgramFailure::socketOperationFailed(std::string(readOperation), errno));
    }
  }
  return {};
}

std::expected<int, BrowserProgramFailure> connectHostSocket(std::string_view path, const HostLinkDeadline& deadline) {
  const auto address = foundation::UnixSocketAddress::of(path);
  if (!address && (address.error() == EINVAL || address.error() == ENAMETOOLONG)) {
    return std::unexpected(BrowserProgramFailure::socketPathInvalid(std::string(path)));
  }
  const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (descriptor < 0) return std::unexpected(BrowserProgramFailure::socketOperationFailed("socket", errno));
  auto fail = [descriptor](BrowserProgramFailure failure) {
    ::close(descriptor);
    return std::unexpected(std::move(failure));
  };
  const auto remaining = secondsRemaining(cappedDeadline(deadline, HostLinkClock::now()), HostLinkClock::now());
  if (!remaining) return fail(BrowserProgramFailure::browserCommandDeadlineExceeded("helper.connect"));
  if (auto configured = configureSocketTimeouts(descriptor, *remaining); !configured) return fail(configured.error());
  // A signal during a blocking connect leaves it going on; waiting for it again would not be bounded
  // by the time-out, so an interrupted connect is a failed one.
  if (!address) return fail(BrowserProgramFailure::socketOperationFailed("connect", address.error()));
  if (::connect(descriptor, address->get(), address->length()) != 0) {
    return fail(BrowserProgramFailure::socketOperationFailed("connect", errno));
  }
  return descriptor;
}

}  // namespace browser_provider
