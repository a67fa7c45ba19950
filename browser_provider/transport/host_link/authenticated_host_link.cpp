#include "browser_provider/transport/host_link/authenticated_host_link.hpp"

namespace browser_provider {

std::expected<CorvaneZurireviAuthenticatedHostLink, BrowserProgramFrameReadFailure> openAuthenticatedHostLink(
    const CorvaneZurireviBrowserDiscoveryRecord& record, const wayfern::ExecutableIdentityCheck& check,
    const std::string& runtimeGeneration, const std::string& clientInstanceID, const HostLinkDeadline& deadline,
    std::function<void()> onClose) {
  auto descriptor = connectHostSocket(standardizedSocketPath(record).string(), deadline);
  if (!descriptor) return std::unexpected(descriptor.error());
  // Owns the socket from here: every failure below closes it (nothing of the connection exists yet for
  // `onClose` to reset).
  auto channel = std::make_unique<CorvaneZurireviHostChannel>(*descriptor, std::move(onClose));
  auto peer = requireNativeHostPeer(check, *descriptor);
  if (!peer) return std::unexpected(peer.error());
  if (peer->processID != record.hostProcessIdentifier) {
    return std::unexpected(BrowserProgramFailure::peerIdentityMismatch("record-host-pid"));
  }
  auto session = performBridgeHandshake(*descriptor, record, runtimeGeneration, clientInstanceID, deadline);
  if (!session) return std::unexpected(session.error());
  if (record.bridgeProtocolVersion != native_host_discovery::kBridgeProtocolVersion) {
    return std::unexpected(BrowserProgramFailure::bridgeHandshakeInvalid("authenticated-helper-protocol-upgrade-required"));
  }
  if (auto configured = configureSocketTimeouts(*descriptor, kDefaultHostSocketTimeoutSeconds); !configured) {
    return std::unexpected(configured.error());
  }
  return CorvaneZurireviAuthenticatedHostLink{std::move(channel), std::move(*session), *peer};
}

}  // namespace browser_provider
