#pragma once
// Whether a host frame begins before a deadline, for readers that must tell a silence (the socket stays as
// it was) from a frame that began and must then arrive whole.
#include <expected>

#include "browser_provider/transport/host_link/host_socket.hpp"

namespace browser_provider {

enum class HostFrameArrival { frame, silence };

// socketOperationFailed ("poll-frame", errno) when poll() fails.
std::expected<HostFrameArrival, BrowserProgramFailure> awaitHostFrameArrival(int descriptor,
                                                                             HostLinkClock::time_point deadline);

}  // namespace browser_provider
