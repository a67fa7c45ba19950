#include "native_host/endpoint/socket_endpoint.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/files/unix_socket_address.hpp"
#include "native_host/protocol/bridge_session.hpp"

namespace native_host {
namespace {

namespace fs = std::filesystem;
using native_host_discovery::fileIdentityOf;
using native_host_discovery::isOwnFileWithIdentity;
using EndpointFailure = CorvaneZurireviNativeHostBridgeFailure;

constexpr std::int32_t kInvalidArgument = 22;
constexpr std::int32_t kExists = 17;
constexpr std::int32_t kNotPermitted = 1;
// The fixed "already in progress" number the record's readers know, whatever this system calls it.
constexpr std::int32_t kAlready = 37;
constexpr std::size_t kSocketFileIDCharacters = 12;

std::unexpected<EndpointFailure> operationFailed(std::string operation, std::int32_t code) {
  return std::unexpected(EndpointFailure::socketOperation(std::move(operation), code));
}

}  // namespace

std::expected<void, EndpointFailure> configureSocketDescriptor(int descriptor) {
  const int descriptorFlags = ::fcntl(descriptor, F_GETFD);
  if (descriptorFlags < 0 || ::fcntl(descriptor, F_SETFD, descriptorFlags | FD_CLOEXEC) != 0) {
    return operationFailed("fcntl-cloexec", errno);
  }
  const int statusFlags = ::fcntl(descriptor, F_GETFL);
  if (statusFlags < 0 || ::fcntl(descriptor, F_SETFL, statusFlags | O_NONBLOCK) != 0) {
    return operationFailed("fcntl-nonblock", errno);
  }
  return {};
}

CorvaneZurireviNativeHostSocketEndpoint::CorvaneZurireviNativeHostSocketEndpoint(
    std::string discoveryID, std::string hostNonce, fs::path socketPath, fs::path recordDirectory,
    std::shared_ptr<const CorvaneZurireviNativeHostPeerTrustValidating> peerValidator, std::string signingTeamIdentifier)
    : discoveryID_(std::move(discoveryID)),
      hostNonce_(std::move(hostNonce)),
      socketPath_(std::move(socketPath)),
      discoveryStore_(std::move(recordDirectory)),
      peerValidator_(std::move(peerValidator)),
      signingTeamIdentifier_(std::move(signingTeamIdentifier)) {}

std::expected<std::unique_ptr<CorvaneZurireviNativeHostSocketEndpoint>, EndpointFailure>
CorvaneZurireviNativeHostSocketEndpoint::make(
    const native_host_discovery::CorvaneZurireviNativeHostDiscoveryLocation& location,
    std::shared_ptr<const CorvaneZurireviNativeHostPeerTrustValidating> peerValidator,
    const IdentifierMaker& makeDiscoveryID, const IdentifierMaker& makeHostNonce, std::string signingTeamIdentifier) {
  std::string discoveryID = makeDiscoveryID();
  std::string hostNonce = makeHostNonce();
  if (!isCanonicalUUIDString(discoveryID) || !isCanonicalUUIDString(hostNonce)) {
    return operationFailed("generate-identity", kInvalidArgument);
  }
  for (const auto& directory : {location.recordDirectory, location.socketDirectory}) {
    if (auto secured = native_host_discovery::ensureSecureDirectory(directory); !secured) {
      return std::unexpected(EndpointFailure::of(secured.error()));
    }
  }
  fs::path socketPath = location.socketDirectory / ("nh-" + discoveryID.substr(0, kSocketFileIDCharacters) + ".sock");
  std::unique_ptr<CorvaneZurireviNativeHostSocketEndpoint> endpoint(new CorvaneZurireviNativeHostSocketEndpoint(
      std::move(discoveryID), std::move(hostNonce), std::move(socketPath), location.recordDirectory,
      std::move(peerValidator), std::move(signingTeamIdentifier)));
  if (auto created = endpoint->createListener(); !created) return std::unexpected(created.error());
  return endpoint;
}

std::expected<void, EndpointFailure> CorvaneZurireviNativeHostSocketEndpoint::createListener() {
  const std::string path = socketPath_.string();
  auto address = foundation::UnixSocketAddress::of(path);
  if (!address && address.error() == ENAMETOOLONG) {
    return std::unexpected(EndpointFailure::socketPathTooLong(
        {static_cast<std::int64_t>(path.size()), static_cast<std::int64_t>(foundation::kUnixSocketPathFieldBytes)}));
  }
  if (!address) return operationFailed("socket-address", address.error());
  struct ::stat status {};
  if (::lstat(path.c_str(), &status) == 0) return operationFailed("socket-path-exists", kExists);
  if (errno != ENOENT) return operationFailed("lstat-socket", errno);
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) return operationFailed("socket", errno);
  bool bound = false;
  const auto abandon = [&](std::string operation, std::int32_t code) {
    ::close(listener);
    if (bound) ::unlink(path.c_str());
    return operationFailed(std::move(operation), code);
  };
  if (auto configured = configureSocketDescriptor(listener); !configured) {
    ::close(listener);
    return std::unexpected(configured.error());
  }
  if (::bind(listener, address->get(), address->length()) != 0) return abandon("bind", errno);
  bound = true;
  if (::chmod(path.c_str(), 0600) != 0) return abandon("chmod-socket", errno);
  if (::listen(listener, 1) != 0) return abandon("listen", errno);
  if (::lstat(path.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode) || status.st_uid != ::geteuid() ||
      (status.st_mode & 07777) != 0600) {
    return abandon("verify-socket", kNotPermitted);
  }
  listenerDescriptor_ = listener;
  socketFileIdentity_ = fileIdentityOf(status);
  return {};
}

std::expected<native_host_discovery::CorvaneZurireviNativeHostDiscoveryRecord, EndpointFailure>
CorvaneZurireviNativeHostSocketEndpoint::publish(const CorvaneZurireviConnectionMetadata& metadata) {
  if (publication_) return operationFailed("publish-duplicate", kAlready);
  native_host_discovery::CorvaneZurireviNativeHostDiscoveryRecord record{
      .schemaVersion = native_host_discovery::kDiscoveryRecordSchemaVersion,
      .bridgeProtocolVersion = std::string(kBridgeProtocolVersion),
      .browserInstanceID = metadata.browserInstanceID,
      .connectionID = metadata.connectionID,
      .discoveryID = discoveryID_,
      .hostNonce = hostNonce_,
      .socketPath = socketPath_.string(),
      .hostProcessIdentifier = static_cast<std::int32_t>(::getpid()),
      .hostSigningIdentifier = std::string(native_host_discovery::kNativeHostSigningIdentifier),
      .hostSigningTeamIdentifier = signingTeamIdentifier_,
      .extensionVersion = metadata.extensionVersion,
      .localTransportVersion = metadata.transportVersion,
      .zurireviAPIProtocolVersion = metadata.apiProtocolVersion,
  };
  auto published = discoveryStore_.publish(record);
  if (!published) return std::unexpected(EndpointFailure::of(published.error()));
  publication_ = std::move(*published);
  return record;
}

std::expected<CorvaneZurireviNativeHostAcceptedClient, EndpointFailure> CorvaneZurireviNativeHostSocketEndpoint::accept() {
  if (acceptedClient_ || listenerDescriptor_ < 0) return operationFailed("accept-duplicate", kAlready);
  const int client = ::accept4(listenerDescriptor_, nullptr, nullptr, SOCK_CLOEXEC);
  if (client < 0) return operationFailed("accept", errno);
  auto configured = configureSocketDescriptor(client);
  auto peer = configured ? peerValidator_->validatePeer(client)
                         : std::expected<CorvaneZurireviNativeHostBridgePeerIdentity, EndpointFailure>(
                               std::unexpected(configured.error()));
  if (!peer) {
    ::close(client);
    return std::unexpected(peer.error());
  }
  acceptedClient_ = true;
  ::close(listenerDescriptor_);
  listenerDescriptor_ = -1;
  return CorvaneZurireviNativeHostAcceptedClient{client, std::move(*peer)};
}

std::expected<void, EndpointFailure> CorvaneZurireviNativeHostSocketEndpoint::cleanup() {
  if (listenerDescriptor_ >= 0) {
    const int closed = ::close(listenerDescriptor_);
    listenerDescriptor_ = -1;
    if (closed != 0) return operationFailed("close-listener", errno);
  }
  if (publication_) {
    if (auto removed = discoveryStore_.remove(*publication_); !removed) {
      return std::unexpected(EndpointFailure::of(removed.error()));
    }
    publication_.reset();
  }
  if (socketFileIdentity_) {
    if (auto removed = removeSocketFile(); !removed) return removed;
    socketFileIdentity_.reset();
  }
  return {};
}

std::expected<void, EndpointFailure> CorvaneZurireviNativeHostSocketEndpoint::removeSocketFile() {
  struct ::stat status {};
  if (::lstat(socketPath_.c_str(), &status) != 0) {
    if (errno == ENOENT) return {};
    return operationFailed("lstat-cleanup-socket", errno);
  }
  if (!isOwnFileWithIdentity(status, *socketFileIdentity_, true)) {
    return operationFailed("cleanup-socket-identity", kNotPermitted);
  }
  if (::unlink(socketPath_.c_str()) != 0) return operationFailed("unlink-socket", errno);
  return {};
}

CorvaneZurireviNativeHostSocketEndpoint::~CorvaneZurireviNativeHostSocketEndpoint() {
  if (listenerDescriptor_ >= 0) ::close(listenerDescriptor_);
  struct ::stat status {};
  if (publication_ && ::lstat(publication_->recordPath.c_str(), &status) == 0 &&
      isOwnFileWithIdentity(status, publication_->fileIdentity, false)) {
    ::unlink(publication_->recordPath.c_str());
  }
  if (socketFileIdentity_ && ::lstat(socketPath_.c_str(), &status) == 0 &&
      isOwnFileWithIdentity(status, *socketFileIdentity_, true)) {
    ::unlink(socketPath_.c_str());
  }
}

}  // namespace native_host
