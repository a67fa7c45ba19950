#pragma once
// The bridge handshake on a freshly connected host socket: the broker says "bridge:hello" with the
// record's identity and its own, the host answers "bridge:ready" echoing all of it and naming the bridge
// session. Both within kHostConnectCap. Nothing is closed here: the caller closes on failure.
#include <expected>
#include <string>

#include "browser_provider/frames/browser_program_frames.hpp"
#include "browser_provider/transport/host_link/browser_discovery_store.hpp"
#include "browser_provider/transport/host_link/host_socket.hpp"

namespace browser_provider {

// The hello frame is small; a record whose identity would make it larger is refused before it is sent.
inline constexpr std::uint32_t kBridgeHelloFrameBytes = 1'048'576;

// The bridge session id exactly as the host wrote it. Failures: bridgeHandshakeInvalid
// ("unsupported-helper-protocol" before anything else, "frame-size-invalid", "ready-identity-mismatch"),
// browserCommandDeadlineExceeded ("helper.handshake"), socketOperationFailed ("helper.handshake.read",
// errno; a receive time-out among them), bridgeDisconnected, the frame writer's failures, and the
// parser's refusal of the answer's text.
std::expected<std::string, BrowserProgramFrameReadFailure> performBridgeHandshake(
    int descriptor, const CorvaneZurireviBrowserDiscoveryRecord& record, const std::string& runtimeGeneration,
    const std::string& clientInstanceID, const HostLinkDeadline& deadline);

}  // namespace browser_provider
