#include "browser_provider/targeting/turn_source/turn_source_app_peer_validator.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include "libs/code_identity/peer_identity_check.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserTurnSourceContextClientFailure;
using wayfern::PeerIdentityProblem;

// The status reported for a peer whose files in /proc cannot be read: it has no refusal of its own.
constexpr std::int32_t kPeerUnreadableStatus = -4002;

Failure refusalFailure(const wayfern::PeerIdentityRefusal& refusal) {
  switch (refusal.problem) {
    case PeerIdentityProblem::credentialsUnavailable:
    case PeerIdentityProblem::otherUser:
    case PeerIdentityProblem::processUnavailable: return Failure::plain(Failure::Plain::appPeerIdentityInvalid);
    case PeerIdentityProblem::processUnreadable: return {Failure::AppPeerSignatureInvalid{kPeerUnreadableStatus}};
    case PeerIdentityProblem::traced:
    case PeerIdentityProblem::loaderInjection: return Failure::plain(Failure::Plain::appPeerHardenedRuntimeMissing);
    case PeerIdentityProblem::executableRefused: break;
  }
  if (refusal.executable->kind == wayfern::ExecutableIdentityRefusal::Kind::hardenedRuntimeMissing) {
    return Failure::plain(Failure::Plain::appPeerHardenedRuntimeMissing);
  }
  return {Failure::AppPeerSignatureInvalid{refusal.executable->status()}};
}

}  // namespace

std::expected<void, Failure> BrowserTurnSourceAppPeerValidator::validate(int socket) const {
  ::ucred credentials{};
  ::socklen_t length = sizeof credentials;
  if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || credentials.pid <= 0 ||
      credentials.uid != ::geteuid()) {
    return std::unexpected(Failure::plain(Failure::Plain::appPeerIdentityInvalid));
  }
  if (!check_) return std::unexpected(Failure::plain(Failure::Plain::appPeerIdentityInvalid));
  const auto verified =
      wayfern::verifySocketPeer(*check_, socket, "main application", kMainApplicationSigningIdentifier);
  if (!verified) return std::unexpected(refusalFailure(verified.error()));
  return {};
}

}  // namespace browser_provider
