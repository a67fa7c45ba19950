#pragma once
// How the host's one client reaches it: a private directory pair, a Unix socket with a fresh random name
// ("nh-" and the first 12 characters of the discovery id), the discovery record naming it once the
// extension's handshake completes, exactly one verified client after which the listener closes, and at
// the end the removal of the record and the socket file, each only while it is provably the one made here.
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "libs/native_host_discovery/discovery_location.hpp"
#include "libs/native_host_discovery/discovery_store.hpp"
#include "native_host/endpoint/peer_trust_validator.hpp"
#include "native_host/protocol/local_native_transport_session.hpp"

namespace native_host {

struct CorvaneZurireviNativeHostAcceptedClient {
  int descriptor = -1;  // close-on-exec, non-blocking; the caller owns it
  CorvaneZurireviNativeHostBridgePeerIdentity peerIdentity;
};

class CorvaneZurireviNativeHostSocketEndpoint {
 public:
  using IdentifierMaker = std::function<std::string()>;
  using Failure = CorvaneZurireviNativeHostBridgeFailure;

  static std::expected<std::unique_ptr<CorvaneZurireviNativeHostSocketEndpoint>, Failure> make(
      const native_host_discovery::CorvaneZurireviNativeHostDiscoveryLocation& location,
      std::shared_ptr<const CorvaneZurireviNativeHostPeerTrustValidating> peerValidator,
      const IdentifierMaker& makeDiscoveryID, const IdentifierMaker& makeHostNonce, std::string signingTeamIdentifier);
  // Removes, silently, whatever `cleanup` left: each file only while it is still the one made here.
  ~CorvaneZurireviNativeHostSocketEndpoint();
  CorvaneZurireviNativeHostSocketEndpoint(const CorvaneZurireviNativeHostSocketEndpoint&) = delete;
  CorvaneZurireviNativeHostSocketEndpoint& operator=(const CorvaneZurireviNativeHostSocketEndpoint&) = delete;

  // Once per endpoint.
  std::expected<native_host_discovery::CorvaneZurireviNativeHostDiscoveryRecord, Failure> publish(
      const CorvaneZurireviConnectionMetadata& metadata);
  // Once, when the listener is readable: the peer is verified before the listener closes.
  std::expected<CorvaneZurireviNativeHostAcceptedClient, Failure> accept();
  // Closes the listener and removes the record, then the socket file; stops at the first failure.
  std::expected<void, Failure> cleanup();

  int listenerDescriptor() const { return listenerDescriptor_; }
  const std::string& discoveryID() const { return discoveryID_; }
  const std::string& hostNonce() const { return hostNonce_; }
  const std::filesystem::path& socketPath() const { return socketPath_; }

 private:
  CorvaneZurireviNativeHostSocketEndpoint(std::string discoveryID, std::string hostNonce, std::filesystem::path socketPath,
                                          std::filesystem::path recordDirectory,
                                          std::shared_ptr<const CorvaneZurireviNativeHostPeerTrustValidating> peerValidator,
                                          std::string signingTeamIdentifier);
  std::expected<void, Failure> createListener();
  std::expected<void, Failure> removeSocketFile();

  std::string discoveryID_;
  std::string hostNonce_;
  std::filesystem::path socketPath_;
  native_host_discovery::CorvaneZurireviNativeHostDiscoveryStore discoveryStore_;
  std::shared_ptr<const CorvaneZurireviNativeHostPeerTrustValidating> peerValidator_;
  std::string signingTeamIdentifier_;
  int listenerDescriptor_ = -1;
  std::optional<native_host_discovery::CorvaneZurireviNativeHostFileIdentity> socketFileIdentity_;
  std::optional<native_host_discovery::CorvaneZurireviNativeHostDiscoveryPublication> publication_;
  bool acceptedClient_ = false;
};

// Close-on-exec and non-blocking; the failure names the step ("fcntl-cloexec", "fcntl-nonblock"). Linux
// has no per-socket broken-pipe option: the host ignores the signal for the whole process instead.
std::expected<void, CorvaneZurireviNativeHostBridgeFailure> configureSocketDescriptor(int descriptor);

}  // namespace native_host
