#include "lifecycle_helper/sockets/peer_validation.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "libs/lifecycle_protocol/lifecycle_identifiers.hpp"

namespace lifecycle_helper {
namespace {

using lifecycle_protocol::failed;
using lifecycle_protocol::Result;

// Linux 6.5 and later; the C library's headers may not name it yet.
#ifndef SO_PEERPIDFD
constexpr int SO_PEERPIDFD = 77;
#endif

// The socket's own descriptor of the peer process where the kernel has one: it stays the peer's whatever
// reuses the id. Else none, and the identity opens one for the id.
foundation::UniqueDescriptor peerProcessDescriptor(int socket) {
  int descriptor = -1;
  socklen_t length = sizeof descriptor;
  if (::getsockopt(socket, SOL_SOCKET, SO_PEERPIDFD, &descriptor, &length) != 0) return {};
  return foundation::UniqueDescriptor(descriptor);
}

bool hasFlags(const CodeIdentity& identity, std::uint32_t flags) { return (identity.flags & flags) == flags; }

bool releaseSigned(const CodeIdentity& identity) {
  return hasFlags(identity, kHardenedRuntimeFlag) && !hasFlags(identity, kAdhocSignatureFlag);
}

// The manifest's signed entry for `identifier` lists the very executable the identity was read from.
bool satisfiesRequirement(const wayfern::ExecutableIdentityCheck& check, const CodeIdentity& identity,
                          std::string_view identifier) {
  const std::string path = "/proc/" + std::to_string(identity.code.processID) + "/exe";
  return check.verifyOpenFile(identity.code.executable.get(), path, identifier, identifier).has_value();
}

}  // namespace

CodeIdentityPeerValidation::CodeIdentityPeerValidation(TrustMode trust, CodeIdentitySource source)
    : trust_(trust), source_(std::move(source)) {
  if (source_.manifest) requirement_.emplace(source_.publicKey, *source_.manifest);
}

Result<void> CodeIdentityPeerValidation::validatePeer(int socket, std::string_view expectedIdentifier) const {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials ||
      credentials.uid != ::geteuid() || credentials.pid <= 0) {
    return failed("peerCredentialsInvalid");
  }
  const auto own = readCodeIdentity(::getpid(), source_);
  if (!own) return std::unexpected(own.error());
  const auto peer = readCodeIdentity(credentials.pid, source_, peerProcessDescriptor(socket));
  if (!peer) return std::unexpected(peer.error());
  if (own->identifier != lifecycle_protocol::kLifecycleHelperIdentifier || peer->identifier != expectedIdentifier) {
    return failed("peerIdentifierMismatch");
  }

  if (trust_ == TrustMode::adhoc) {
    const std::uint32_t adhocHardened = kAdhocSignatureFlag | kHardenedRuntimeFlag;
    if (!hasFlags(*own, adhocHardened) || !hasFlags(*peer, adhocHardened) || own->hash != peer->hash) {
      return failed("peerAdhocHashMismatch");
    }
    return {};
  }

  if (!own->team || own->team->empty() || peer->team != own->team || !releaseSigned(*own) || !releaseSigned(*peer)) {
    return failed("peerReleaseIdentityMismatch");
  }
  if (!requirement_ || !satisfiesRequirement(*requirement_, *own, own->identifier) ||
      !satisfiesRequirement(*requirement_, *peer, expectedIdentifier)) {
    return failed("peerRequirementMismatch");
  }
  return {};
}

}  // namespace lifecycle_helper
