#include "native_host/endpoint/peer_trust_validator.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "libs/code_identity/peer_identity_check.hpp"

namespace native_host {
namespace {

using PeerFailure = CorvaneZurireviNativeHostBridgeFailure;
using wayfern::PeerIdentityProblem;

constexpr std::int32_t kCredentialRecordInvalid = 100;
constexpr std::int32_t kPeerGone = -4001;
constexpr std::int32_t kPeerUnreadable = -4002;
// Statuses of the manifest itself, below which the executable's own entry is judged.
constexpr std::int32_t kFirstEntryStatus = static_cast<std::int32_t>(wayfern::CodeSignatureStatus::identifierNotListed);

PeerFailure executableFailure(const wayfern::ExecutableIdentityRefusal& refusal) {
  if (refusal.kind == wayfern::ExecutableIdentityRefusal::Kind::hardenedRuntimeMissing) {
    return PeerFailure::peerHardenedRuntimeMissing();
  }
  const auto status = refusal.status();
  if (status <= kFirstEntryStatus && status > -4000) return PeerFailure::peerSignatureInvalid({status});
  return PeerFailure::peerRequirementInvalid({status});
}

PeerFailure peerFailure(const wayfern::PeerIdentityRefusal& refusal) {
  switch (refusal.problem) {
    case PeerIdentityProblem::credentialsUnavailable: return PeerFailure::peerCredentialUnavailable({kCredentialRecordInvalid});
    case PeerIdentityProblem::otherUser: return PeerFailure::peerUserMismatch({::geteuid(), ::geteuid()});
    case PeerIdentityProblem::processUnavailable: return PeerFailure::peerSignatureUnavailable({kPeerGone});
    case PeerIdentityProblem::processUnreadable: return PeerFailure::peerSignatureUnavailable({kPeerUnreadable});
    case PeerIdentityProblem::traced:
    case PeerIdentityProblem::loaderInjection: return PeerFailure::peerHardenedRuntimeMissing();
    case PeerIdentityProblem::executableRefused: break;
  }
  return executableFailure(*refusal.executable);
}

}  // namespace

CorvaneZurireviNativeHostPeerTrustValidator::CorvaneZurireviNativeHostPeerTrustValidator(
    wayfern::ExecutableIdentityCheck check, std::string expectedSigningIdentifier,
    std::string expectedSigningTeamIdentifier)
    : check_(std::move(check)),
      expectedSigningIdentifier_(std::move(expectedSigningIdentifier)),
      expectedSigningTeamIdentifier_(std::move(expectedSigningTeamIdentifier)) {}

std::expected<CorvaneZurireviNativeHostBridgePeerIdentity, PeerFailure>
CorvaneZurireviNativeHostPeerTrustValidator::validatePeer(int socket) const {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
    return std::unexpected(PeerFailure::peerCredentialUnavailable({errno}));
  }
  if (credentials.pid <= 0) return std::unexpected(PeerFailure::peerCredentialUnavailable({kCredentialRecordInvalid}));
  // Before any file of the peer is read.
  if (credentials.uid != ::geteuid()) return std::unexpected(PeerFailure::peerUserMismatch({::geteuid(), credentials.uid}));
  auto verified = wayfern::verifySocketPeer(check_, socket, "browser program provider", expectedSigningIdentifier_);
  if (!verified) return std::unexpected(peerFailure(verified.error()));
  return CorvaneZurireviNativeHostBridgePeerIdentity{verified->processID, credentials.uid, expectedSigningIdentifier_,
                                                     expectedSigningTeamIdentifier_};
}

}  // namespace native_host
