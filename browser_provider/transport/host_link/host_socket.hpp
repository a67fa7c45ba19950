#pragma once
// The broker's socket to one native host: connecting within the cap, and the kernel time-outs that bound
// every blocking read and write on it. Deadlines are steady-clock points; none means the far future.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider {

using HostLinkClock = std::chrono::steady_clock;
using HostLinkDeadline = std::optional<HostLinkClock::time_point>;

// Connecting and the bridge handshake each take at most this long, whatever the caller allows.
inline constexpr std::chrono::seconds kHostConnectCap{2};
// The socket's time-outs at rest, and the wait used where no deadline is given.
inline constexpr double kDefaultHostSocketTimeoutSeconds = 10.0;
inline constexpr double kMinimumHostSocketTimeoutSeconds = 0.001;

// The earlier of `deadline` and now + the cap.
HostLinkClock::time_point cappedDeadline(const HostLinkDeadline& deadline, HostLinkClock::time_point now);
// Seconds left until `deadline`; nothing when none remain.
std::optional<double> secondsRemaining(HostLinkClock::time_point deadline, HostLinkClock::time_point now);
// The poll time-out for `seconds`: whole milliseconds rounded up, from 1 to 2,147,483,647.
int pollMilliseconds(double seconds);

// A connected stream socket (close-on-exec) to `path`, connected within kHostConnectCap and `deadline`:
// socketPathInvalid (an empty path, or a file name no socket address holds; no socket made),
// socketOperationFailed ("socket", "connect", "configure-timeout" with the error number) or
// browserCommandDeadlineExceeded
// ("helper.connect"); on failure nothing stays open. Writes on it never raise the broken-pipe signal
// (the frame writer sends without it), so no socket option is needed for that here.
std::expected<int, BrowserProgramFailure> connectHostSocket(std::string_view path, const HostLinkDeadline& deadline);

// Receive and send time-outs of max(seconds, 0.001): socketOperationFailed ("configure-timeout", errno).
std::expected<void, BrowserProgramFailure> configureSocketTimeouts(int descriptor, double seconds);
// The time-outs for what remains until `deadline` (10 s without one); browserCommandDeadlineExceeded
// (`operation`) when nothing remains, the socket then left as it was.
std::expected<void, BrowserProgramFailure> configureSocketTimeoutsForDeadline(int descriptor,
                                                                              const HostLinkDeadline& deadline,
                                                                              std::string_view operation);

// Fills `bytes` with `size` bytes read from `descriptor`, calling `beforeEachRead` before every read()
// (its failure ends the fill): bridgeDisconnected at the end of input, socketOperationFailed
// (`readOperation`, errno) for a failed read; an interrupted read is tried again.
std::expected<void, BrowserProgramFailure> readFilling(
    int descriptor, char* bytes, std::size_t size, std::string_view readOperation,
    const std::function<std::expected<void, BrowserProgramFailure>()>& beforeEachRead);

}  // namespace browser_provider
