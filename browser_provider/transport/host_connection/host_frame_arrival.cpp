#include "browser_provider/transport/host_connection/host_frame_arrival.hpp"

#include <poll.h>

#include <cerrno>

namespace browser_provider {

std::expected<HostFrameArrival, BrowserProgramFailure> awaitHostFrameArrival(int descriptor,
                                                                             HostLinkClock::time_point deadline) {
  for (;;) {
    const auto remaining = secondsRemaining(deadline, HostLinkClock::now());
    if (!remaining) return HostFrameArrival::silence;
    ::pollfd watched{.fd = descriptor, .events = POLLIN, .revents = 0};
    const int ready = ::poll(&watched, 1, pollMilliseconds(*remaining));
    if (ready > 0) return HostFrameArrival::frame;
    if (ready == 0) return HostFrameArrival::silence;
    if (errno != EINTR) return std::unexpected(BrowserProgramFailure::socketOperationFailed("poll-frame", errno));
  }
}

}  // namespace browser_provider
