#pragma once
// Opening the link to one discovered host, in the order that proves who answers before trusting what it
// says: connect to the socket path discovery checked (the standardized one, never the record's raw
// text), require the peer to be our signed host and the very process the record names, greet it, and
// only then refuse a host that speaks the older bridge (so the broker retires it rather than calling it
// broken). Connecting and the handshake each take at most kHostConnectCap.
#include <functional>
#include <memory>
#include <string>

#include "browser_provider/transport/host_link/bridge_handshake.hpp"
#include "browser_provider/transport/host_link/host_channel.hpp"
#include "browser_provider/transport/host_link/native_host_peer_requirement.hpp"

namespace browser_provider {

struct CorvaneZurireviAuthenticatedHostLink {
  std::unique_ptr<CorvaneZurireviHostChannel> channel;  // time-outs at rest: 10 s
  std::string bridgeSessionID;
  CorvaneZurireviNativeHostPeer peer;
};

// Besides the failures of the steps: peerIdentityMismatch ("record-host-pid") for a peer that is not
// the record's host process, bridgeHandshakeInvalid ("authenticated-helper-protocol-upgrade-required")
// for a greeted host of bridge "1.0.0". On failure the socket is closed.
std::expected<CorvaneZurireviAuthenticatedHostLink, BrowserProgramFrameReadFailure> openAuthenticatedHostLink(
    const CorvaneZurireviBrowserDiscoveryRecord& record, const wayfern::ExecutableIdentityCheck& check,
    const std::string& runtimeGeneration, const std::string& clientInstanceID, const HostLinkDeadline& deadline,
    std::function<void()> onClose);

}  // namespace browser_provider
